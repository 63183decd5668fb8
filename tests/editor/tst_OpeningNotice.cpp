// The notice a song gives as it opens, through the real window: what a
// hand-made beat file or metafile holds that the author probably did not
// mean, and what the next save will not keep.
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "CustomClipListbox.h"
#include "MainWindow.h"
#include "SimpleControls.h"
#include "TestSupport.h"

#include <algorithm>

namespace {
const QByteArray kHeader = "Measure,Beat,Levels,Event Type,Position,Rotation,Details,Comment\n";
}  // namespace

// Each data row opens a song in a real MainWindow and checks the one modal notice it gives as it
// opens, then what the opened song holds.
class TestOpeningNotice : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    // Closing every window after each row keeps a window or pending modal from one row from
    // answering or failing the next.
    void cleanup() { TestSupport::CloseEveryWindow(); }

    // %1 stands for the metafile, %2 for the beat file; an empty notice
    // means that none may come.
    void theSongSaysOnceWhatItsFilesHoldThatMayNotBeMeant_data()
    {
        QTest::addColumn<QByteArray>("meta");
        QTest::addColumn<QByteArray>("beats");
        QTest::addColumn<QString>("notice");

        QTest::newRow("a hand-made song")
            << QByteArray("// tempo\nbpm: 120,5\nbeatOffset: 0\n")
            << kHeader + "1,1,1234,Bash,6,0,12\" ramp,Intro\n"
                         "1,1.667,1234,Bash,7,0,,\n"
                         "1,2, 1234, Bash, 6, 0, , Intro\n"
                         "1,3,,Bash,1,0,,\n"
                         "1,4,1234,Bash,1,0,,\n"
                         "1,4,1234,Bash,2,0,,kept\n"
            << "The metafile \"%1\" has a value that the song does not read as written:\n\n"
               "Line 2: bpm: \"120,5\" is read as 120.\n\n"
               "The song's rows follow this number. To use another, write the value as a number alone, with a "
               "point for decimals (such as \"bpm: 63.9\"), and open the song again.\n\n"
               "The beat file \"%2\" has 1 line that the next save will not keep as it is:\n\n"
               "Line 5: no levels; such a line is dropped.\n\n"
               "It also has 3 lines that may not mean what you intended; a save keeps them as they read:\n\n"
               "Line 2: a double quote that joins the fields after it into one or is not read as written; to hold "
               "quotes or commas, a field is quoted whole, with each quote inside it doubled (such as \"12\"\" "
               "ramp, fast\").\n"
               "Line 4: blanks around the levels or the event type, which are read with the blanks (\" Bash\" is "
               "not the event type Bash).\n"
               "Line 3: at a beat that no row shows (such as 1.667 or 2.125, or before the first beat); the game "
               "plays such a line, but the timeline does not show it and the target sounds do not play it.\n\n"
               "To keep the file as it is, close the song without saving.";
        QTest::newRow("only lines at beats without rows")
            << QByteArray("bpm: 120\n") << kHeader + "1,1,1234,Bash,6,0,,\n1,2.125,1234,Bash,7,0,,\n0,1,1,Bash,1,0,,\n"
            << "The beat file \"%2\" has 2 lines that may not mean what you intended; a save keeps them as they "
               "read:\n\n"
               "Lines 3 and 4: at a beat that no row shows (such as 1.667 or 2.125, or before the first beat); the "
               "game plays such a line, but the timeline does not show it and the target sounds do not play it.";
        // Entries are split at semicolons, so "0,5" (entry 2) and "1,5" (entry 4) are the two bad
        // ones, and only the first is named. "2.5" counts as a number, and the plural rows give
        // "these numbers".
        QTest::newRow("only the metafile, a table with a decimal comma")
            << QByteArray("bpm: 120\nbeatTimes: 0; 0,5; 1; 1,5; 2; 2.5; 3; 3.5; 4\n") << kHeader + "1,1,1234,Bash,6,0,,\n"
            << "The metafile \"%1\" has a value that the song does not read as written:\n\n"
               "Line 2: beatTimes: 2 entries are not a number alone; the first, entry 2, \"0,5\", is read as 0.\n\n"
               "The song's rows follow these numbers. To use another, write the value as a number alone, with a "
               "point for decimals (such as \"bpm: 63.9\"), and open the song again.";
        // Quotes and commas as the editor writes them, a comment in the
        // metafile: nothing to tell.
        QTest::newRow("files as the editor and the template write them")
            << QByteArray("// Beats per minute.\nbpm: 120 // measured at 1:30\nbeatOffset: 0.0 // none\n")
            << kHeader + "1,1,1234,Slice,5,90,,\"Intro, soft\"\n1,1,12,Bash,6,0,,\n"
                         "2,3.5,1,Throw,13,0,\"say \"\"hi\"\", ok\",\n2,4,1,Bash,2,0,,\" spaced \"\n"
            << QString();
    }

    void theSongSaysOnceWhatItsFilesHoldThatMayNotBeMeant()
    {
        QFETCH(QByteArray, meta);
        QFETCH(QByteArray, beats);
        QFETCH(QString, notice);
        // A static counter gives each row its own song name, since all rows share one temporary
        // folder.
        static int songs = 0;
        const QString base = QStringLiteral("notice%1").arg(++songs);
        const QString audio = TestSupport::MakeSong(dir.path(), base, 4.0, meta, beats);
        const QString folder = dir.path() + "/" + base + ".song/";

        int shown = 0;
        QString text;
        bool rowsShownFirst = false;
        QPointer<MainWindow> w = new MainWindow();
        TestSupport::AnswerNextModal(
            [&](QWidget* m) {
                ++shown;
                // Records that the notice appears only after the timeline has rows and before
                // anything marks the song modified. The QPointer check covers a window already
                // deleted.
                rowsShownFirst = w && w->TimelineLst()->ListCount() > 0 && !w->Modified();
                TestSupport::PressButton(m, QString(), &text, nullptr, QMessageBox::Ok);
            },
            notice.isEmpty() ? 1500 : 5000);
        w->LoadSong(audio);
        QVERIFY(QTest::qWaitFor([&w] { return w && w->TimelineBuilt(); }, 5000));
        QTest::qWait(notice.isEmpty() ? 1600 : 300);
        if (notice.isEmpty()) {
            // If a notice came anyway, its text is the failure message.
            QVERIFY2(shown == 0, qPrintable(text));
        } else {
            QCOMPARE(shown, 1);
            QCOMPARE(text, QString(notice).replace("%1", folder + base + "-meta.txt").replace("%2", folder + base + "-beatdata.csv"));
            QVERIFY(rowsShownFirst);
        }

        // The song reads as it always has: the label shows the value as
        // written, the rows follow the number, a line at a beat without a row
        // is in the song but on no row.
        QVERIFY(!w->Modified());
        if (meta.contains("120,5")) {
            QCOMPARE(w->BPMTxt()->text(), QString("120,5"));
            // "120,5" is read as 120 beats a minute, so a beat lasts 0.5 s and beat 2 falls at
            // exactly 1.0 s; 120.5 would land slightly earlier.
            QCOMPARE(w->SongTempo()->TimeForBeat(2.0), 1.0);
            // Key 67 is held among the song's lines but not among the row keys.
            QVERIFY(w->Lines().count(67));
            const auto rows = TestSupport::RowKeys(*w);
            QVERIFY(std::find(rows.begin(), rows.end(), 67) == rows.end());
        }

        // Only once: a later rebuild of the rows says nothing.
        int again = 0;
        // The handler's 300 ms window ends before the 400 ms wait, so any notice from the rebuild
        // is counted before the comparison.
        TestSupport::AnswerNextModal([&again](QWidget* m) { ++again; TestSupport::PressButton(m, "OK"); }, 300);
        w->ReloadTimeline();
        QTest::qWait(400);
        QCOMPARE(again, 0);
        // Closing with a discard keeps the unmodified song from asking to save.
        TestSupport::CloseDiscarding(w.data());
    }
};

QTEST_MAIN(TestOpeningNotice)
#include "tst_OpeningNotice.moc"
