/*
 * Tests the application-wide menu set held by MainMenuBar::Instance() and the dispatch of its
 * items through CommandDispatch. Each test Window gets its own menu bar from that instance, but
 * every bar shows the same two menu actions. Handlers can be registered per control, per window or
 * for the whole application. The tests show an item reaching the focused control first, then the
 * active window, then the application, and being enabled only when some handler in that chain
 * takes it. Quit asks each window to close and stops at the first refusal. The last test checks
 * AnchoredLayout's edge locks against worked resize numbers.
 */
#include "AnchoredLayout.h"
#include "CommandDispatch.h"
#include "MainMenuBar.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <memory>

namespace {

// A window with its own bar over the shared menus, a focusable field, and a
// close event that may refuse (the close prompt's Cancel).
class Window : public QMainWindow {
public:
    // The bar is made from the shared instance, so every Window's bar lists the same menu actions
    // as every other Window's bar.
    Window()
    {
        setMenuBar(MainMenuBar::Instance().CreateMenuBar(this));
        field = new QLineEdit(this);
        setCentralWidget(field);
    }
    // Each request is counted, refused or not; the quit test reads the count to see how many times
    // a window was asked.
    void closeEvent(QCloseEvent* event) override
    {
        ++closeRequests;
        if (refuseClose)
            event->ignore();
        else
            event->accept();
    }
    QLineEdit* field;
    bool refuseClose = false;
    int closeRequests = 0;
};

// QVERIFY returns from this helper only, so a failed wait marks the test failed but does not stop
// the caller.
void Activate(QWidget* w)
{
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

}  // namespace

class TestMainMenuBar : public QObject {
    Q_OBJECT
private slots:
    void oneSharedInstance();
    void menuTree();
    void everyBarShowsTheSameActions();
    void shortcutReachesTheActiveWindow();
    void chosenItemIsDispatchedByName();
    void itemsAreEnabledWhenAHandlerTakesThem();
    void quitClosesEveryWindowUnlessOneRefuses();
    // The client area under the bar: controls kept at their locked edges.
    void anchoredLayoutKeepsLockedEdges();
};

void TestMainMenuBar::oneSharedInstance()
{
    // However many windows and calls, the application holds one set of menus.
    Window a, b;
    MainMenuBar::Instance().Item("FileSave");
    // Menus have no parent widget, so they appear among the top-level widgets; the bool adds 0 or
    // 1 per widget.
    auto count = [](const QString& name) {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<QMenu*>(w) && w->objectName() == name;
        return n;
    };
    QCOMPARE(count("FileMenu"), 1);
    QCOMPARE(count("EditMenu"), 1);
    // An unknown name gives null rather than making a new action.
    QVERIFY(MainMenuBar::Instance().Item("NoSuchItem") == nullptr);
}

void TestMainMenuBar::menuTree()
{
    struct Row {
        const char* name;
        // Separator text is never compared; only isSeparator is checked for these rows.
        const char* text;  // "-" for a separator
        QKeySequence shortcut;
    };
    const QList<Row> file = {
        {"FileOpen", "Open...", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"FileClose", "Close", QKeySequence(Qt::CTRL | Qt::Key_W)},
        {"UntitledSeparator", "-", {}},
        {"FileSave", "Save", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"UntitledSeparator01", "-", {}},
        {"FileQuit", "&Quit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
    const QList<Row> edit = {
        {"EditUndo", "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"EditSeparator1", "-", {}},
        {"EditCut", "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"EditCopy", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"EditPaste", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
        {"EditClear", "&Delete", {}},
        {"EditSeparator2", "-", {}},
        {"EditSelectAll", "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A)},
    };
    MainMenuBar& bar = MainMenuBar::Instance();
    // For each row, the action at that position must carry the name, the text and the shortcut,
    // and Item(name) must return that same action. Separators and EditClear expect an empty
    // shortcut.
    auto check = [&](QMenu* menu, const char* menuName, const char* menuText, const QList<Row>& rows) {
        QVERIFY(menu);
        QCOMPARE(menu->title(), QString(menuText));
        QCOMPARE(menu->menuAction()->objectName(), QString(menuName));
        QCOMPARE(bar.Item(menuName), menu->menuAction());
        const QList<QAction*> actions = menu->actions();
        QCOMPARE(actions.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            QAction* a = actions[i];
            const Row& row = rows[i];
            QCOMPARE(a->objectName(), QString(row.name));
            QCOMPARE(bar.Item(row.name), a);
            QCOMPARE(a->isSeparator(), QString(row.text) == "-");
            if (!a->isSeparator())
                QCOMPARE(a->text(), QString(row.text));
            QCOMPARE(a->shortcut(), row.shortcut);
            QVERIFY(a->isVisible());
        }
    };
    check(bar.FileMenu(), "FileMenu", "&File", file);
    check(bar.EditMenu(), "EditMenu", "&Edit", edit);
    // QuitRole lets Qt move Quit into the platform's application menu where there is one.
    QCOMPARE(bar.Item("FileQuit")->menuRole(), QAction::QuitRole);
}

void TestMainMenuBar::everyBarShowsTheSameActions()
{
    Window a, b;
    const QList<QAction*> expected = {MainMenuBar::Instance().FileMenu()->menuAction(),
                                      MainMenuBar::Instance().EditMenu()->menuAction()};
    QCOMPARE(a.menuBar()->actions(), expected);
    QCOMPARE(b.menuBar()->actions(), expected);
    // The bars are separate widgets holding the very same QAction objects.
    QVERIFY(a.menuBar() != b.menuBar());
    QCOMPARE(a.menuBar()->actions()[1]->menu()->actions(), b.menuBar()->actions()[1]->menu()->actions());
}

void TestMainMenuBar::shortcutReachesTheActiveWindow()
{
    Window a, b;
    QStringList calls;
    // The comma operator appends to calls, then returns true so the handler reports the command as
    // taken.
    CommandDispatch::RegisterWindow(&a, "FileSave", [&] { return calls << "a", true; });
    CommandDispatch::RegisterWindow(&b, "FileSave", [&] { return calls << "b", true; });

    Activate(&a);
    Activate(&b);
    // The shortcut belongs to the shared action, so only the active window's handler may run, here
    // b's.
    QTest::keyClick(b.field, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(calls, QStringList{"b"});

    Activate(&a);
    QTest::keyClick(a.field, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(calls, (QStringList{"b", "a"}));

    // Still works once another window's bar is gone.
    {
        // c and its bar are destroyed at the end of this block; the shared actions must outlive
        // any one bar.
        Window c;
        Activate(&c);
    }
    Activate(&b);
    QTest::keyClick(b.field, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(calls, (QStringList{"b", "a", "b"}));
}

void TestMainMenuBar::chosenItemIsDispatchedByName()
{
    Window w;
    QStringList calls;
    // The control handler returns false, so dispatch moves on to the window handler. That one
    // returns true and ends the chain, which gives "field copy" then "window copy".
    CommandDispatch::RegisterControl(w.field, "EditCopy", [&] { return calls << "field copy", false; });
    CommandDispatch::RegisterWindow(&w, "EditCopy", [&] { return calls << "window copy", true; });
    CommandDispatch::RegisterApplication("FileOpen", [&] { return calls << "app open", true; });
    Activate(&w);
    w.field->setFocus();

    // trigger() dispatches the same way a menu choice would.
    MainMenuBar::Instance().Item("EditCopy")->trigger();
    MainMenuBar::Instance().Item("FileOpen")->trigger();
    // No handler of ours takes these; choosing them does nothing.
    MainMenuBar::Instance().Item("EditUndo")->trigger();
    MainMenuBar::Instance().Item("EditSelectAll")->trigger();
    QCOMPARE(calls, (QStringList{"field copy", "window copy", "app open"}));
}

void TestMainMenuBar::itemsAreEnabledWhenAHandlerTakesThem()
{
    MainMenuBar& bar = MainMenuBar::Instance();
    // Names are listed in menu order, File items before Edit items.
    const auto enabled = [] { return TestSupport::EnabledMenuItems(); };
    Window a, b;
    // A focusable control that takes no keys of its own, beside a's field.
    auto* pad = new QWidget(&a);
    pad->setFocusPolicy(Qt::StrongFocus);
    bool undoable = false;
    int undos = 0;
    // Registered on a.field alone, EditCopy is enabled only while that field has focus.
    CommandDispatch::RegisterControl(a.field, "EditCopy", [] { return true; });
    CommandDispatch::RegisterControl(
        pad, "EditUndo", [&] { return ++undos, true; }, [&] { return undoable; });
    CommandDispatch::RegisterWindow(&a, "FileSave", [] { return true; });
    CommandDispatch::RegisterApplication("FileOpen", [] { return true; });
    bool copyEnabledInHook = false;
    // The hook reads EditCopy's state, proving that it runs after the items have been set.
    CommandDispatch::RegisterEnableHook(a.field, [&] { copyEnabledInHook = bar.Item("EditCopy")->isEnabled(); });
    Activate(&a);

    // Follows the focus at once, with no menu shown.
    a.field->setFocus();
    QCOMPARE(enabled(), (QStringList{"FileOpen", "FileSave", "FileQuit", "EditCopy"}));
    QVERIFY(copyEnabledInHook);  // the hooks run once the items are set
    pad->setFocus();
    QCOMPARE(enabled(), (QStringList{"FileOpen", "FileSave", "FileQuit"}));

    // A condition is asked again when a menu shows...
    undoable = true;
    // Emitting aboutToShow stands in for opening the Edit menu and makes undoable be asked again.
    emit bar.EditMenu()->aboutToShow();
    QCOMPARE(enabled(), (QStringList{"FileOpen", "FileSave", "FileQuit", "EditUndo"}));
    // ...and before a shortcut can fire.
    undoable = false;
    // With the condition false at key time the handler is not called, so undos stays 0.
    QTest::keyClick(pad, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(undos, 0);
    undoable = true;
    QTest::keyClick(pad, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(undos, 1);

    // Follows the front window.
    Activate(&b);
    // b registers no handlers, so only the application's FileOpen and FileQuit remain enabled.
    QCOMPARE(enabled(), (QStringList{"FileOpen", "FileQuit"}));
    Activate(&a);
    // Focus comes back to pad in a, and undoable is still true, so EditUndo returns.
    QCOMPARE(enabled(), (QStringList{"FileOpen", "FileSave", "FileQuit", "EditUndo"}));
}

void TestMainMenuBar::quitClosesEveryWindowUnlessOneRefuses()
{
    auto a = std::make_unique<Window>();
    auto b = std::make_unique<Window>();
    Activate(a.get());
    Activate(b.get());

    b->refuseClose = true;
    // Quit returns false as soon as a window refuses to close. b stays shown after one close
    // request.
    QVERIFY(!MainMenuBar::Quit());
    QVERIFY(b->isVisible());
    QCOMPARE(b->closeRequests, 1);

    b->refuseClose = false;
    // The menu item runs the same quit path; this time both windows accept and both are hidden.
    MainMenuBar::Instance().Item("FileQuit")->trigger();
    QVERIFY(!a->isVisible());
    QVERIFY(!b->isVisible());
    QCOMPARE(b->closeRequests, 2);
}

void TestMainMenuBar::anchoredLayoutKeepsLockedEdges()
{
    using A = AnchoredLayout;
    // Each case gives a design rectangle and its expected geometry at two parent sizes, from a
    // 600x642 design. At 800x700 the parent is 200 wider and 58 taller. At 600x550 it is 92
    // shorter. For example, L T B gives a height of 586+58=644, then 586-92=494. R B gives x
    // 275+200=475 and y 602+58=660.
    struct Case {
        const char* what;
        QRect design;
        int locks;
        QRect at800x700;  // the parent grown by 200 x 58
        QRect at600x550;  // the parent 92 lower than designed
    };
    const QList<Case> cases = {
        {"L T keeps place and size", {0, -1, 73, 24}, A::L | A::T, {0, -1, 73, 24}, {0, -1, 73, 24}},
        {"no lock keeps place and size", {10, 10, 50, 20}, 0, {10, 10, 50, 20}, {10, 10, 50, 20}},
        {"L T B stretches down", {20, 36, 243, 586}, A::L | A::T | A::B, {20, 36, 243, 644}, {20, 36, 243, 494}},
        {"L T R stretches right", {275, 473, 305, 22}, A::L | A::T | A::R, {275, 473, 505, 22}, {275, 473, 305, 22}},
        {"T R follows the right edge", {559, 36, 21, 21}, A::T | A::R, {759, 36, 21, 21}, {559, 36, 21, 21}},
        {"R B follows both far edges", {275, 602, 100, 20}, A::R | A::B, {475, 660, 100, 20}, {275, 510, 100, 20}},
        {"L R B stretches right, follows bottom", {275, 549, 305, 41}, A::L | A::R | A::B, {275, 607, 505, 41}, {275, 457, 305, 41}},
        {"B only follows the bottom", {5, 600, 30, 30}, A::B, {5, 658, 30, 30}, {5, 508, 30, 30}},
        {"all four stretch both ways", {10, 10, 580, 622}, A::L | A::T | A::R | A::B, {10, 10, 780, 680}, {10, 10, 580, 530}},
    };
    QWidget parent;
    parent.resize(600, 642);
    // The design size is the reference for every offset. The parent starts at that size, so each
    // placed widget should sit exactly at its design rectangle.
    auto* layout = new AnchoredLayout(&parent, QSize(600, 642));
    QList<QWidget*> widgets;
    for (const Case& c : cases) {
        auto* w = new QWidget(&parent);
        layout->Place(w, c.design.x(), c.design.y(), c.design.width(), c.design.height(), c.locks);
        QVERIFY2(w->geometry() == c.design, c.what);
        widgets << w;
    }
    parent.show();
    parent.resize(800, 700);
    // Events are processed so the layout can apply the new parent size before the geometries are
    // read.
    QCoreApplication::processEvents();
    for (int i = 0; i < cases.size(); ++i)
        QVERIFY2(widgets[i]->geometry() == cases[i].at800x700, cases[i].what);
    parent.resize(600, 550);
    QCoreApplication::processEvents();
    for (int i = 0; i < cases.size(); ++i)
        QVERIFY2(widgets[i]->geometry() == cases[i].at600x550, cases[i].what);
    // Going back to the design size must restore each rectangle exactly, with no drift from the
    // earlier resizes.
    parent.resize(600, 642);
    QCoreApplication::processEvents();
    for (int i = 0; i < cases.size(); ++i)
        QVERIFY2(widgets[i]->geometry() == cases[i].design, cases[i].what);

    // A placed widget that goes away is simply forgotten.
    delete widgets.takeFirst();
    parent.resize(700, 600);
    QCoreApplication::processEvents();
    // At 700x600 the parent is 42 shorter than designed, so L T B's height is 586-42=544. The
    // deleted widget causes no error.
    QCOMPARE(widgets[1]->geometry(), QRect(20, 36, 243, 544));
}

QTEST_MAIN(TestMainMenuBar)
#include "tst_MainMenuBar.moc"
