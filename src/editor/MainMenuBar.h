#pragma once
// The program's one menu tree (File and Edit), shared by every window.
//
// MainMenuBar::Instance() builds the tree on first use and keeps it for the
// run; it never changes afterwards. Each item is a QAction whose objectName is
// the item's name (FileOpen, EditCut, UntitledSeparator...). A window gets a
// QMenuBar widget of its own from CreateMenuBar(), and every such bar shows the
// same two QMenu objects, hence the same QAction objects.
//
// Choosing an item (or pressing its shortcut in any window that has a bar)
// runs CommandDispatch::Dispatch(name). FileQuit, which no handler takes, then
// quits through Quit(). An item is enabled exactly when a handler will take it
// (CommandDispatch::WillTake; FileQuit always), then the focused control's
// enable hooks run (CommandDispatch::RunEnableHooks): whenever the focus or the
// front window changes, a menu is about to show or a key may fire a shortcut.
#include <QHash>
#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

class MainMenuBar : public QObject {
    Q_OBJECT
public:
    // The shared instance, made on the first call (a QApplication must exist).
    static MainMenuBar& Instance();

    // The item of that name anywhere in the tree (the menus "FileMenu" and
    // "EditMenu" give their menuAction()); null for an unknown name.
    QAction* Item(const QString& name) const;

    // The two menus, in bar order.
    QMenu* FileMenu() const { return fileMenu; }
    QMenu* EditMenu() const { return editMenu; }

    // A new menu bar widget for a window (parent), showing the shared menus.
    // A window that is a QMainWindow installs it with setMenuBar(). With a null
    // parent the bar is parentless (on macOS that is the application's bar).
    QMenuBar* CreateMenuBar(QWidget* parent);

    // Asks every top-level window to close in turn, each free to refuse in its
    // close event; quits the application when none stays open. False when a
    // window refused (the quit ends there, that window stays open).
    static bool Quit();

    // Enables the items that a handler will take now and disables the rest.
    void EnableItems();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainMenuBar();
    void BuildFileMenu();
    void BuildEditMenu();
    QAction* AddItem(QMenu* menu, const QString& name, const QString& text, const QKeySequence& shortcut);
    QAction* AddSeparator(QMenu* menu, const QString& name);
    QMenu* AddMenu(const QString& name, const QString& text);
    void ItemChosen(const QString& name);

    QMenu* fileMenu = nullptr;
    QMenu* editMenu = nullptr;
    QHash<QString, QAction*> items;
};
