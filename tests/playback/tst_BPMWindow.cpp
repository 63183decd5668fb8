/*
 * Tests the BPM estimator window, which plays the editor's song in its own player. Each test opens
 * the one estimator through Open, which shows it for the shared test song, waits until the song's
 * length is known and pauses it. TapAt and TapKeyAt then move that paused player to a position,
 * wait until it reports that position, and send one key click, so every tap lands at a known time.
 * The tests check the shown tempo, the tap times kept, the CSV log chosen through the
 * ChooseLogFile hook, and that closing ends the instance. cleanup closes the window and runs
 * deferred deletes, so each test gets a new estimator.
 */
#include "BPMWindow.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "PlayerStrip.h"
#include "TestSupport.h"

namespace {

// Gives back the file's bytes, or a fixed marker when it cannot be opened, so a missing log fails
// the byte comparisons with a readable value instead of looking like an empty file.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

}  // namespace

class TestBPMWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // The editor's player is made once in initTestCase and lasts for every test; the estimator is
    // shown for it but plays the song in its own player.
    void cleanupTestCase() { delete songPlayer; }
    void cleanup();

    void windowAndControls();
    void estimates_data();
    void estimates();
    void everyKeyInTheWindowIsATap();
    void tapLogs();
    void uncreatableLogKeepsThePreviousOne_data();
    void uncreatableLogKeepsThePreviousOne();
    void anotherSongKeepsTapsAndLog();
    void closingEndsTheEstimator();

private:
    // The estimator shown for the test song, paused, its song's length known.
    BPMWindow* Open();
    // A tap of key on target (the estimator window itself by default) with the
    // estimator's player at that position.
    void TapAt(double seconds, QChar key = 'a', QWidget* target = nullptr);
    void TapKeyAt(double seconds, Qt::Key key, QWidget* target = nullptr);
    void MoveTo(double seconds);

    // Holds both WAVs and every CSV log the tests write; all of it goes when the test object is
    // destroyed.
    QTemporaryDir dir;
    QString songPath;
    QString otherSongPath;
    PlayerStrip* songPlayer = nullptr;
    // A QPointer turns null once the window is deleted, which lets cleanup and
    // closingEndsTheEstimator prove that closing really destroyed it.
    QPointer<BPMWindow> estimator;
};

void TestBPMWindow::initTestCase()
{
    QVERIFY(dir.isValid());
    songPath = dir.filePath("song.wav");
    otherSongPath = dir.filePath("other.wav");
    // Both songs get the same length, 40.0, which the rows that tap at 40.0 treat as the song's
    // end.
    QVERIFY(TestSupport::WriteWav(songPath, 40.0));
    QVERIFY(TestSupport::WriteWav(otherSongPath, 40.0));
    songPlayer = new PlayerStrip();
    QVERIFY(songPlayer->SetMovie(songPath));
}

void TestBPMWindow::cleanup()
{
    if (estimator)
        estimator->close();
    // Also stops a dialog answer still waiting, before it meets the next test's dialog.
    TestSupport::CloseEveryWindow();
    // A closed estimator deletes itself only through a deferred delete; running those now is what
    // lets the QPointer check below pass and the next test's Instance() build a new window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!estimator);
}

BPMWindow* TestBPMWindow::Open()
{
    estimator = BPMWindow::Instance();
    estimator->ShowForSong(songPlayer);
    PlayerStrip* player = estimator->MoviePlayer1();
    // QTRY_VERIFY returns from the enclosing function on failure, which a function returning a
    // pointer cannot do, so it runs inside a lambda that is called at once.
    [&] { QTRY_VERIFY(player->Duration() > 30.0); }();
    // A paused player stays where MoveTo puts it, so each tap's time is exactly the position asked
    // for.
    player->Pause();
    return estimator;
}

void TestBPMWindow::MoveTo(double seconds)
{
    PlayerStrip* player = estimator->MoviePlayer1();
    player->SetPosition(seconds);
    // The player reports whole milliseconds, so the wait compares with the same rounding: a tap at
    // 12.3456 is expected at 12.346, the time later found in the log.
    QTRY_COMPARE(player->Position(), std::round(seconds * 1000.0) / 1000.0);
}

void TestBPMWindow::TapAt(double seconds, QChar key, QWidget* target)
{
    MoveTo(seconds);
    // toLatin1 picks the char overload of keyClick; without a target the key goes to the estimator
    // window itself.
    QTest::keyClick(target ? target : estimator.data(), key.toLatin1());
}

void TestBPMWindow::TapKeyAt(double seconds, Qt::Key key, QWidget* target)
{
    MoveTo(seconds);
    QTest::keyClick(target ? target : estimator.data(), key);
}

void TestBPMWindow::windowAndControls()
{
    BPMWindow* w = Open();
    QCOMPARE(w->windowTitle(), QString("BPM Estimator"));
    QVERIFY(w->isWindow());
    QVERIFY(w->isVisible());
    // The player strip's parent, the window's client area, is 600 by 152.
    QCOMPARE(w->MoviePlayer1()->parentWidget()->size(), QSize(600, 152));
    QVERIFY(w->findChild<QMenuBar*>());
    QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));

    QCOMPARE(w->MoviePlayer1()->geometry(), QRect(0, 0, 600, 24));
    QCOMPARE(w->Label1()->geometry(), QRect(20, 36, 264, 60));
    QCOMPARE(w->Label1()->text(), QString("Play the music.\nPress any key to the beat."));
    QVERIFY(w->Label1()->alignment() & Qt::AlignHCenter);
    QCOMPARE(w->Label2()->geometry(), QRect(345, 56, 100, 20));
    QCOMPARE(w->Label2()->text(), QString("BPM:"));
    QVERIFY(w->Label2()->alignment() & Qt::AlignRight);
    QCOMPARE(w->BPMText()->geometry(), QRect(457, 56, 100, 20));
    QCOMPARE(w->BPMText()->text(), QString("-"));
    QVERIFY(w->BPMText()->alignment() & Qt::AlignLeft);
    QCOMPARE(w->PushButton1()->geometry(), QRect(20, 108, 80, 20));
    QCOMPARE(w->PushButton1()->text(), QString("To CSV..."));

    // The player strip follows the right edge; the rest stays put.
    w->resize(800, w->height() + 48);
    QCOMPARE(w->MoviePlayer1()->geometry(), QRect(0, 0, 800, 24));
    QCOMPARE(w->BPMText()->geometry(), QRect(457, 56, 100, 20));

    // The estimator plays the editor's song, and nothing starts it playing.
    QCOMPARE(w->MoviePlayer1()->Movie(), songPlayer->Movie());
    QVERIFY(!w->MoviePlayer1()->IsPlaying());
}

void TestBPMWindow::estimates_data()
{
    // Each row gives tap positions in seconds and the text the BPM label must show after the last
    // of them.
    QTest::addColumn<QList<double>>("taps");
    QTest::addColumn<QString>("shown");

    QTest::newRow("first tap shows nothing") << QList<double>{10.0} << "-";
    // Intervals of 0.5 s give 60 / 0.5 = 120.00.
    QTest::newRow("steady half seconds") << QList<double>{10.0, 10.5, 11.0, 11.5} << "120.00";
    QTest::newRow("pause keeps the estimate") << QList<double>{10.0, 10.5, 11.0, 14.0} << "120.00";
    // The 3 s gap starts a new run at 14.0, and its one interval of 0.4 s gives 60 / 0.4 = 150.00.
    QTest::newRow("new run after a pause") << QList<double>{10.0, 10.5, 11.0, 14.0, 14.4} << "150.00";
    // An interval of exactly 2 s still counts: 60 / 2 = 30.00; just above it, in the next row,
    // nothing is shown.
    QTest::newRow("exactly 2 s is a run") << QList<double>{0.0, 2.0} << "30.00";
    QTest::newRow("2.01 s is a pause") << QList<double>{0.0, 2.01} << "-";
    // A tap at or before the previous one (the player paused, at the song's
    // end or moved back) begins a new run: no tempo shows that was not tapped.
    QTest::newRow("tap while paused") << QList<double>{10.0, 10.5, 10.5} << "120.00";
    QTest::newRow("moved back") << QList<double>{30.0, 5.0} << "-";
    QTest::newRow("run after a move back") << QList<double>{30.0, 5.0, 5.4} << "150.00";
    QTest::newRow("taps at the song's end")
        << QList<double>{39.0, 39.5, 40.0, 40.0, 40.0, 40.0, 40.0, 40.0, 40.0, 40.0, 40.0} << "120.00";
    // The two taps at 20.0 come after a pause and give no interval above zero, so the label keeps
    // the 120.00 from 10.0 to 10.5.
    QTest::newRow("zero mean keeps the previous text") << QList<double>{10.0, 10.5, 20.0, 20.0} << "120.00";

    // The first interval (0.2 s) is dropped with the oldest time: only the ten
    // half-second intervals of the last 11 taps count.
    QList<double> twelve{0.0, 0.2};
    // Gives 0.0, 0.2, 0.7, 1.2 and so on up to 5.2: twelve taps in all.
    for (int i = 1; i <= 10; ++i)
        twelve << 0.2 + 0.5 * i;
    QTest::newRow("12 taps keep the last 11") << twelve << "120.00";
}

void TestBPMWindow::estimates()
{
    QFETCH(QList<double>, taps);
    QFETCH(QString, shown);
    BPMWindow* w = Open();
    for (double t : taps)
        TapAt(t);
    QCOMPARE(w->BPMText()->text(), shown);

    const std::vector<double>& kept = w->SampleTimes();
    // At most 11 tap times are kept, the most recent ones, oldest first.
    const qsizetype expectedCount = std::min<qsizetype>(taps.size(), 11);
    QCOMPARE(qsizetype(kept.size()), expectedCount);
    for (qsizetype i = 0; i < expectedCount; ++i)
        QCOMPARE(kept[i], std::round(taps[taps.size() - expectedCount + i] * 1000.0) / 1000.0);
}

void TestBPMWindow::everyKeyInTheWindowIsATap()
{
    BPMWindow* w = Open();
    int dialogs = 0;
    // Counts requests for a log file; the empty answer would act as a cancelled dialog.
    w->ChooseLogFile = [&dialogs] { ++dialogs; return QString(); };
    const auto taps = [w] { return w->SampleTimes().size(); };

    // Keys sent to the player strip and to its slider, both child widgets, must still reach the
    // estimator as taps.
    TapAt(10.0, 'a', w->MoviePlayer1());
    QCOMPARE(taps(), 1u);
    QSlider* slider = w->MoviePlayer1()->findChild<QSlider*>();
    QVERIFY(slider);
    TapAt(10.5, 'b', slider);
    QCOMPARE(taps(), 2u);
    QCOMPARE(w->BPMText()->text(), QString("120.00"));

    // Space on the focused button is a tap, not a click.
    w->PushButton1()->setFocus();
    TapKeyAt(11.0, Qt::Key_Space, w->PushButton1());
    QCOMPARE(taps(), 3u);
    QCOMPARE(dialogs, 0);
    // Tab and arrows are taps too, not focus moves.
    TapKeyAt(11.5, Qt::Key_Tab);
    TapKeyAt(12.0, Qt::Key_Left, w->PushButton1());
    QCOMPARE(taps(), 5u);

    // A modifier alone and a held key's repeats are no taps.
    QTest::keyClick(w, Qt::Key_Shift);
    QTest::keyClick(w->MoviePlayer1(), Qt::Key_Control);
    // The last argument marks the press as an autorepeat.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", true);
    QApplication::sendEvent(w->MoviePlayer1(), &repeat);
    QCOMPARE(taps(), 5u);

    // The key's text as typed, or a name for keys that type nothing printable.
    const QKeyEvent plain(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A");
    QCOMPARE(BPMWindow::KeyText(&plain), QString("A"));
    const QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QCOMPARE(BPMWindow::KeyText(&ret), QString("Return"));
    const QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
    QCOMPARE(BPMWindow::KeyText(&ctrlA), QString("Ctrl+A"));
    const QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QCOMPARE(BPMWindow::KeyText(&f5), QString("F5"));
}

void TestBPMWindow::tapLogs()
{
    BPMWindow* w = Open();
    const QString first = dir.filePath("first.csv");
    const QString second = dir.filePath("second.csv");
    {
        // An older file of that name is replaced, not appended to.
        QFile old(first);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("older content\nand more\n");
    }
    QString chosen;
    w->ChooseLogFile = [&chosen] { return chosen; };

    // At 9.0 no log is chosen yet, so this tap is kept among the times but never written.
    TapAt(9.0);  // before any log: counts, but is not logged
    chosen = first;
    w->PushButton1()->click();
    QCOMPARE(w->LogPath(), first);
    // Choosing the file writes the header at once and drops the older content.
    QCOMPARE(ReadAll(first), QByteArray("Time,KeyPress\n"));

    TapAt(12.3456, 'a');
    // The comma is written as it is, so its line reads 12.500,,
    TapAt(12.5, ',');
    TapKeyAt(13.0, Qt::Key_Return, w->MoviePlayer1());
    QCOMPARE(w->SampleTimes().size(), 4u);  // the tap before the log counts too

    // A cancelled dialog changes nothing.
    chosen.clear();
    w->PushButton1()->click();
    QCOMPARE(w->LogPath(), first);
    TapAt(13.25, 'z');

    chosen = second;
    w->PushButton1()->click();
    QCOMPARE(w->LogPath(), second);
    TapAt(14.0, 'b');

    // The first log holds every tap from its choice until the switch, including the one after the
    // cancelled dialog; the second holds only what came after it.
    QCOMPARE(ReadAll(first), QByteArray("Time,KeyPress\n12.346,a\n12.500,,\n13.000,Return\n13.250,z\n"));
    QCOMPARE(ReadAll(second), QByteArray("Time,KeyPress\n14.000,b\n"));
}

void TestBPMWindow::uncreatableLogKeepsThePreviousOne_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing folder") << dir.filePath("missing/log.csv") << "No such file or directory";
    // The row exists only where the device does, so the test still runs on systems without it.
    if (QFile::exists("/dev/full"))
        QTest::newRow("full device") << "/dev/full" << "No space left on device";
}

void TestBPMWindow::uncreatableLogKeepsThePreviousOne()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    BPMWindow* w = Open();
    const QString good = dir.filePath("good.csv");
    QString chosen = good;
    w->ChooseLogFile = [&chosen] { return chosen; };
    w->PushButton1()->click();
    TapAt(10.0, 'a');

    chosen = path;
    QString message;
    // The next modal window is answered through PressButton, which fills message with the text
    // checked below.
    TestSupport::AnswerNextModal([&message](QWidget* m) { TestSupport::PressButton(m, QString(), &message); });
    w->PushButton1()->click();
    QVERIFY2(message.contains(path), qPrintable(message));
    QVERIFY2(message.contains(reason, Qt::CaseInsensitive), qPrintable(message));
    // A file that cannot be created leaves the previous log in use.
    QCOMPARE(w->LogPath(), good);

    TapAt(10.5, 'b');
    QCOMPARE(ReadAll(good), QByteArray("Time,KeyPress\n10.000,a\n10.500,b\n"));
}

void TestBPMWindow::anotherSongKeepsTapsAndLog()
{
    BPMWindow* w = Open();
    const QString log = dir.filePath("songs.csv");
    w->ChooseLogFile = [&log] { return log; };
    w->PushButton1()->click();
    TapAt(10.0);
    TapAt(10.5);

    PlayerStrip other;
    QVERIFY(other.SetMovie(otherSongPath));
    // Showing for another song reuses the same instance and swaps only the song, keeping taps,
    // tempo and log.
    BPMWindow::Instance()->ShowForSong(&other);
    QCOMPARE(BPMWindow::Instance(), w);
    QCOMPARE(w->MoviePlayer1()->Movie(), other.Movie());
    QCOMPARE(w->BPMText()->text(), QString("120.00"));
    QCOMPARE(w->SampleTimes().size(), 2u);
    QCOMPARE(w->LogPath(), log);

    // The newly loaded song must report its length before the player is paused and moved, as in
    // Open.
    QTRY_VERIFY(w->MoviePlayer1()->Duration() > 30.0);
    w->MoviePlayer1()->Pause();
    TapAt(11.0, 'c');
    QCOMPARE(w->BPMText()->text(), QString("120.00"));
    // 11.0 follows 10.5 by 0.5 s, so the run goes on at 120.00 across the change of song.
    QCOMPARE(ReadAll(log), QByteArray("Time,KeyPress\n10.000,a\n10.500,a\n11.000,c\n"));
}

void TestBPMWindow::closingEndsTheEstimator()
{
    BPMWindow* w = Open();
    const QString log = dir.filePath("closed.csv");
    w->ChooseLogFile = [&log] { return log; };
    w->PushButton1()->click();
    TapAt(10.0);
    TapAt(10.5);
    // The log is read right after closing, with both taps already in it.
    QVERIFY(w->close());

    QCOMPARE(ReadAll(log), QByteArray("Time,KeyPress\n10.000,a\n10.500,a\n"));
    // Even before the closed window is deleted, the next use gets a fresh one.
    BPMWindow* fresh = BPMWindow::Instance();
    QVERIFY(fresh != w);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!estimator);
    // Storing the new window lets cleanup close and delete it after this test.
    estimator = fresh;
    QCOMPARE(fresh->BPMText()->text(), QString("-"));
    QVERIFY(fresh->SampleTimes().empty());
    QCOMPARE(fresh->LogPath(), QString());
    QCOMPARE(BPMWindow::Instance(), fresh);
}

QTEST_MAIN(TestBPMWindow)
#include "tst_BPMWindow.moc"
