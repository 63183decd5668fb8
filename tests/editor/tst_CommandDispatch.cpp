/*
 * Tests how a named command item is routed to handlers registered on controls, their ancestor
 * widgets, windows and the application. A dispatch is expected to offer the item first along the
 * focused widget's chain of ancestors, then to the window, then to the application, stopping at
 * the first handler that returns true; controls off the focus chain are skipped. It also checks
 * that registrations go with their widgets, that the active window is used when none is given,
 * that enable hooks run along the focus chain, and that a control's condition gates it without
 * running any handler. Application-level registrations stay for the whole run, so tests use
 * distinct item names.
 */
#include "CommandDispatch.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

// A window holding a panel that holds two fields; the handlers record who ran.
struct Fixture {
    // The window owns the panel and both fields through Qt parenting, so destroying the fixture
    // frees them all.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWidget* panel = new QWidget(window.get());
    QLineEdit* list = new QLineEdit(panel);
    QLineEdit* other = new QLineEdit(panel);
    // Names of the handlers that ran, in call order.
    QStringList calls;

    // The handler logs who and returns answer; it captures this, so it must only run while the
    // fixture lives.
    CommandDispatch::Handler Recorder(const QString& who, bool answer)
    {
        return [this, who, answer] {
            calls << who;
            return answer;
        };
    }
};

class TestCommandDispatch : public QObject {
    Q_OBJECT
private slots:
    void offersLevelByLevel_data();
    void offersLevelByLevel();
    void registrationsVanishWithTheirWidget();
    void followsTheActiveWindow();
    void enableHooksOfTheFocusChain();
    void aControlTakesTheItemOnlyWhileItsConditionHolds();
};

void TestCommandDispatch::offersLevelByLevel_data()
{
    // Answers of the list, panel, window and application handlers ("-" = none
    // registered), which field has the focus, and who is asked in what order.
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("handled");

    QTest::newRow("focused control takes it") << "T-TT" << "list" << QStringList{"list"} << true;
    QTest::newRow("false passes to the window") << "F-TT" << "list" << QStringList{"list", "window"} << true;
    QTest::newRow("ancestor of the focused control comes before the window")
        << "FTTT" << "list" << QStringList{"list", "panel"} << true;
    QTest::newRow("window false passes to the application")
        << "FFFT" << "list" << QStringList{"list", "panel", "window", "app"} << true;
    QTest::newRow("nobody takes it") << "FFFF" << "list" << QStringList{"list", "panel", "window", "app"} << false;
    // With other focused, the list is off the focus chain and the panel has no handler, so the
    // window answers.
    QTest::newRow("another control focused skips the list's handler")
        << "T-TT" << "other" << QStringList{"window"} << true;
    QTest::newRow("no window handler goes to the application") << "F--T" << "list" << QStringList{"list", "app"} << true;
    QTest::newRow("no handler at all") << "----" << "list" << QStringList{} << false;
}

void TestCommandDispatch::offersLevelByLevel()
{
    QFETCH(QString, answers);
    QFETCH(QString, focus);
    QFETCH(QStringList, expected);
    QFETCH(bool, handled);

    Fixture f;
    // Each row uses its own item name, since the application level outlives the fixture.
    const QString item = QStringLiteral("Item_") + QTest::currentDataTag();
    // Calls registerFn with true for T and false for F, and registers nothing for -.
    auto reg = [&](QChar answer, auto registerFn) {
        if (answer != '-')
            registerFn(answer == 'T');
    };
    reg(answers[0], [&](bool a) { CommandDispatch::RegisterControl(f.list, item, f.Recorder("list", a)); });
    reg(answers[1], [&](bool a) { CommandDispatch::RegisterControl(f.panel, item, f.Recorder("panel", a)); });
    reg(answers[2], [&](bool a) { CommandDispatch::RegisterWindow(f.window.get(), item, f.Recorder("window", a)); });
    reg(answers[3], [&](bool a) { CommandDispatch::RegisterApplication(item, f.Recorder("app", a)); });
    // Registering a window handler under another name must not answer this item.
    CommandDispatch::RegisterWindow(f.window.get(), item + "Other", f.Recorder("wrong item", true));

    (focus == "list" ? f.list : f.other)->setFocus();
    QCOMPARE(CommandDispatch::Dispatch(item, f.window.get()), handled);
    QCOMPARE(f.calls, expected);

    // With no window only the application is asked.
    f.calls.clear();
    CommandDispatch::Dispatch(item, nullptr);
    // Only the app handler runs, whatever it answers.
    QCOMPARE(f.calls, answers[3] == '-' ? QStringList{} : QStringList{"app"});
}

void TestCommandDispatch::registrationsVanishWithTheirWidget()
{
    // Freed widgets' addresses are soon reused; a stale registration would
    // answer for a new widget that registered nothing.
    int staleCalls = 0;
    // Each round frees the previous window and field, so their addresses may be handed to the new
    // ones.
    for (int i = 0; i < 50; ++i) {
        auto window = std::make_unique<QWidget>();
        auto* field = new QLineEdit(window.get());
        field->setFocus();
        // Dispatch runs before this round registers anything, so any handler found here would
        // belong to a freed widget.
        QCOMPARE(CommandDispatch::Dispatch("Vanish", window.get()), false);
        // Both handlers count into staleCalls; with registrations removed on destruction it stays
        // 0.
        CommandDispatch::RegisterWindow(window.get(), "Vanish", [&] { return ++staleCalls, true; });
        CommandDispatch::RegisterControl(field, "Vanish", [&] { return ++staleCalls, true; });
    }
    QCOMPARE(staleCalls, 0);
}

void TestCommandDispatch::followsTheActiveWindow()
{
    // Dispatch without a window argument uses the active window, so both windows are shown and
    // activated in turn.
    Fixture a, b;
    CommandDispatch::RegisterWindow(a.window.get(), "Active", a.Recorder("a", true));
    CommandDispatch::RegisterWindow(b.window.get(), "Active", b.Recorder("b", true));
    CommandDispatch::RegisterControl(b.list, "Active", b.Recorder("b list", true));
    a.window->show();
    b.window->show();
    b.list->setFocus();

    b.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(b.window.get()));
    // b is active and its list has focus, so the list's handler takes the item before b's window
    // handler.
    QVERIFY(CommandDispatch::Dispatch("Active"));
    a.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(a.window.get()));
    // With a active, a has no control handlers, so a's window handler answers.
    QVERIFY(CommandDispatch::Dispatch("Active"));
    QCOMPARE(a.calls, QStringList{"a"});
    QCOMPARE(b.calls, QStringList{"b list"});
    QCOMPARE(CommandDispatch::CurrentWindow(), a.window.get());
}

void TestCommandDispatch::enableHooksOfTheFocusChain()
{
    Fixture f;
    // Hooks are expected to run from the focused control up to its window, nearest first.
    CommandDispatch::RegisterEnableHook(f.list, [&] { f.calls << "list"; });
    CommandDispatch::RegisterEnableHook(f.window.get(), [&] { f.calls << "window"; });
    f.window->show();
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));

    f.list->setFocus();
    CommandDispatch::RunEnableHooks();
    QCOMPARE(f.calls, (QStringList{"list", "window"}));

    f.calls.clear();
    // other has no hook of its own, so only the window's runs.
    f.other->setFocus();
    CommandDispatch::RunEnableHooks();
    QCOMPARE(f.calls, QStringList{"window"});
}

void TestCommandDispatch::aControlTakesTheItemOnlyWhileItsConditionHolds()
{
    Fixture f;
    bool takes = false;
    // The fourth argument is the condition; while it returns false the control is passed over as
    // if it had no handler.
    CommandDispatch::RegisterControl(f.list, "Conditional", f.Recorder("list", true), [&] { return takes; });
    f.list->setFocus();
    // No other level has a handler yet, so nothing takes the item.
    QVERIFY(!CommandDispatch::WillTake("Conditional", f.window.get()));
    QVERIFY(!CommandDispatch::Dispatch("Conditional", f.window.get()));

    CommandDispatch::RegisterWindow(f.window.get(), "Conditional", f.Recorder("window", true));
    QVERIFY(CommandDispatch::WillTake("Conditional", f.window.get()));
    QVERIFY(CommandDispatch::Dispatch("Conditional", f.window.get()));
    takes = true;
    // The condition now holds, so the list takes the item before the window.
    QVERIFY(CommandDispatch::Dispatch("Conditional", f.window.get()));
    QCOMPARE(f.calls, (QStringList{"window", "list"}));
    // Asking runs no handler.
    QVERIFY(CommandDispatch::WillTake("Conditional", f.window.get()));
    QCOMPARE(f.calls.size(), 2);
}

QTEST_MAIN(TestCommandDispatch)
#include "tst_CommandDispatch.moc"
