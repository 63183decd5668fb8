#include "MainMenuBar.h"

#include "CommandDispatch.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

MainMenuBar& MainMenuBar::Instance()
{
    // Lives for the whole run and is never deleted: its menus are widgets,
    // which must not be destroyed after the QApplication is gone.
    static MainMenuBar* instance = new MainMenuBar;
    return *instance;
}

MainMenuBar::MainMenuBar()
{
    setObjectName(QStringLiteral("MainMenuBar"));
    BuildFileMenu();
    BuildEditMenu();
    // Which handlers are there to take an item follows the focus and the
    // front window; a shortcut is checked again before it can fire.
    connect(qApp, &QApplication::focusChanged, this, &MainMenuBar::EnableItems);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &MainMenuBar::EnableItems);
    qApp->installEventFilter(this);
    EnableItems();
}

void MainMenuBar::EnableItems()
{
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        QAction* action = it.value();
        if (action->isSeparator() || action->menu())
            continue;
        // Quit is the menu bar's own when no handler takes it.
        action->setEnabled(it.key() == QLatin1String("FileQuit") || CommandDispatch::WillTake(it.key()));
    }
    CommandDispatch::RunEnableHooks();
}

bool MainMenuBar::eventFilter(QObject* watched, QEvent* event)
{
    // Sent for every key press before the shortcuts are looked up.
    if (event->type() == QEvent::ShortcutOverride)
        EnableItems();
    return QObject::eventFilter(watched, event);
}

void MainMenuBar::BuildFileMenu()
{
    fileMenu = AddMenu(QStringLiteral("FileMenu"), QStringLiteral("&File"));
    AddItem(fileMenu, QStringLiteral("FileOpen"), QStringLiteral("Open..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    AddItem(fileMenu, QStringLiteral("FileClose"), QStringLiteral("Close"), QKeySequence(Qt::CTRL | Qt::Key_W));
    AddSeparator(fileMenu, QStringLiteral("UntitledSeparator"));
    AddItem(fileMenu, QStringLiteral("FileSave"), QStringLiteral("Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    AddSeparator(fileMenu, QStringLiteral("UntitledSeparator01"));
    QAction* quit = AddItem(fileMenu, QStringLiteral("FileQuit"), QStringLiteral("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
}

void MainMenuBar::BuildEditMenu()
{
    editMenu = AddMenu(QStringLiteral("EditMenu"), QStringLiteral("&Edit"));
    AddItem(editMenu, QStringLiteral("EditUndo"), QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    AddSeparator(editMenu, QStringLiteral("EditSeparator1"));
    AddItem(editMenu, QStringLiteral("EditCut"), QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X));
    AddItem(editMenu, QStringLiteral("EditCopy"), QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    AddItem(editMenu, QStringLiteral("EditPaste"), QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
    AddItem(editMenu, QStringLiteral("EditClear"), QStringLiteral("&Delete"), QKeySequence());
    AddSeparator(editMenu, QStringLiteral("EditSeparator2"));
    AddItem(editMenu, QStringLiteral("EditSelectAll"), QStringLiteral("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A));
}

QMenu* MainMenuBar::AddMenu(const QString& name, const QString& text)
{
    // Parentless: the menus are shared by the bars of all windows and outlive each of them.
    auto* menu = new QMenu(text);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    items.insert(name, menu->menuAction());
    connect(menu, &QMenu::aboutToShow, this, &MainMenuBar::EnableItems);
    return menu;
}

QAction* MainMenuBar::AddItem(QMenu* menu, const QString& name, const QString& text, const QKeySequence& shortcut)
{
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    // The action sits in the bar of every window; its shortcut works in
    // whichever of them is active, and the dispatcher looks at that window.
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, name] { ItemChosen(name); });
    menu->addAction(action);
    items.insert(name, action);
    return action;
}

QAction* MainMenuBar::AddSeparator(QMenu* menu, const QString& name)
{
    auto* action = new QAction(this);
    action->setObjectName(name);
    action->setSeparator(true);
    menu->addAction(action);
    items.insert(name, action);
    return action;
}

QAction* MainMenuBar::Item(const QString& name) const
{
    return items.value(name, nullptr);
}

QMenuBar* MainMenuBar::CreateMenuBar(QWidget* parent)
{
    auto* bar = new QMenuBar(parent);
    bar->setObjectName(QStringLiteral("MainMenuBar"));
    bar->addMenu(fileMenu);
    bar->addMenu(editMenu);
    return bar;
}

void MainMenuBar::ItemChosen(const QString& name)
{
    if (CommandDispatch::Dispatch(name))
        return;
    if (name == QLatin1String("FileQuit"))
        Quit();
}

bool MainMenuBar::Quit()
{
    QApplication::closeAllWindows();
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        if (w->isVisible() && w->isWindow() && !w->testAttribute(Qt::WA_DontShowOnScreen)
            && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip
            && w->windowType() != Qt::Desktop)
            return false;
    }
    QCoreApplication::quit();
    return true;
}
