// The editor window end to end without a display: a song folder written by
// the test is loaded, its rows built, edited through the panel and saved.
#include <QAction>
#include <QImage>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "BeatFile.h"
#include "CommandDispatch.h"
#include "CustomClipListbox.h"
#include "MainMenuBar.h"
#include "MainWindow.h"
#include "PlayerStrip.h"
#include "SimpleControls.h"
#include "SongFiles.h"
#include "TargetButton.h"
#include "TestLocale.h"
#include "TestSupport.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {
const QByteArray kHeader = "Measure,Beat,Levels,Event Type,Position,Rotation,Details,Comment\n";

// WCAG 2 relative luminance and contrast ratio.
double luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString readFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}
}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // A window on a 4.0 s song at 120 BPM (8 beats), rows built.
    MainWindow* openSong(const QByteArray& beats, const QByteArray& meta = "bpm: 120\nbeatOffset: 0\n",
                         double seconds = 4.0, const QString& base = "Song")
    {
        return TestSupport::OpenSongWindow<MainWindow>(TestSupport::MakeSong(dir.path(), base, seconds, meta, beats));
    }

    static void closeWithoutPrompt(MainWindow* w) { TestSupport::CloseDiscarding(w); }

    // As openSong, for a beat file that a save would not keep as it is: the
    // window says so once as the song opens, and the test answers OK. Null
    // when no such message came.
    MainWindow* openSongAnsweringReport(const QByteArray& beats, const QString& base = "Song", QString* told = nullptr)
    {
        int shown = 0;
        QString text;
        TestSupport::AnswerNextModal([&](QWidget* m) {
            ++shown;
            TestSupport::PressButton(m, "OK", &text, nullptr, QMessageBox::Ok);
        });
        MainWindow* w = openSong(beats, "bpm: 120\nbeatOffset: 0\n", 4.0, base);
        if (told)
            *told = text;
        return shown == 1 && text.contains("will not keep") ? w : nullptr;
    }

    // Saves the window; a question that comes is answered with "Overwrite"
    // (or Cancel) and its text returned, empty when none came.
    static QString saveAnswering(MainWindow* w, bool overwrite, bool* saved)
    {
        QString question;
        TestSupport::AnswerNextModal([&question, overwrite](QWidget* m) {
            if (overwrite)
                TestSupport::PressButton(m, "Overwrite", &question);
            else
                TestSupport::PressButton(m, QString(), &question, nullptr, QMessageBox::Cancel);
        });
        *saved = w->DoSave();
        for (QObject* poller : TestSupport::ModalAnswerers()->children())
            delete poller;
        return question;
    }

    // Presses a target cell of the first row: a Bash there for all levels.
    static void addBash(MainWindow* w, int cell)
    {
        w->TimelineLst()->SetListIndex(0);
        QTest::mouseClick(w->TargetBtn(cell), Qt::LeftButton, {}, QPoint(30, 30));
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void cleanup() { TestSupport::CloseEveryWindow(); }

    void newWindowStartsEmpty()
    {
        MainWindow w;
        QCOMPARE(w.windowTitle(), QString("Korvane Song Editor"));
        QCOMPARE(w.TimelineLst()->ListCount(), 0);
        QCOMPARE(w.TimelineLst()->Model().headerData(0, Qt::Horizontal).toString(), QString("Measure"));
        QCOMPARE(w.TimelineLst()->Model().headerData(1, Qt::Horizontal).toString(), QString("Beat"));
        QCOMPARE(w.TimelineLst()->Model().headerData(2, Qt::Horizontal).toString(), QString("Targets"));
        QCOMPARE(w.BPMTxt()->text(), QString("139.99"));
        QCOMPARE(w.PlayerPosTxt()->text(), QString("1-1"));
        QCOMPARE(w.PlayerPosTxt()->TextColor(), 0xCCCCCCu);
        for (int i = 0; i < 4; ++i)
            QVERIFY(w.DifficultyBtn(i)->isChecked());
        QVERIFY(!w.TargetSoundsChk()->isChecked());
        QVERIFY(!w.MetronomeChk()->isChecked());
        QVERIFY(w.CommentFld()->text().isEmpty());
        for (int i = 0; i < 15; ++i) {
            QVERIFY(w.TargetBtn(i)->TargetType().isEmpty());
            QCOMPARE(w.TargetBtn(i)->IsInterrupt(), i > 11);
        }
        QVERIFY(w.Lines().empty());
        QVERIFY(w.SongTempo() == nullptr);
        QVERIFY(w.BeatsFile().empty());
        QVERIFY(w.SelectedLines() == nullptr);
        QVERIFY(!w.Modified());
        QVERIFY(w.DifficultyLevels().empty());  // stored only once a song loads
        QVERIFY(!w.LoadTimer()->isActive());
        QVERIFY(w.PlayerPosTimer()->isActive());
        QCOMPARE(w.PlayerPosTimer()->interval(), 10);
        QCOMPARE(w.LoadTimer()->interval(), 100);
    }

    void resizingFollowsTheLocks()
    {
        MainWindow w;
        QWidget* c = w.Client();
        QCOMPARE(c->size(), QSize(600, 642));
        QCOMPARE(w.TimelineLst()->geometry(), QRect(20, 36, 243, 586));
        QCOMPARE(w.TargetBtn(5)->geometry(), QRect(335, 294, 60, 60));
        QCOMPARE(w.TargetBtn(13)->geometry(), QRect(361, 147, 60, 60));

        w.resize(w.width() + 100, w.height() + 50);
        QTRY_COMPARE(c->size(), QSize(700, 692));
        QCOMPARE(w.TimelineLst()->geometry(), QRect(20, 36, 243, 636));    // follows the bottom
        QCOMPARE(w.TargetBtn(5)->geometry(), QRect(335, 294, 60, 60));    // keeps its place
        QCOMPARE(w.CommentFld()->geometry(), QRect(275, 473, 405, 22));    // stretches
        QCOMPARE(w.IntensityGraph()->geometry(), QRect(275, 599, 405, 41));
        QCOMPARE(w.DifficultyBtn(0)->geometry(), QRect(483, 652, 22, 22)); // right and bottom
        QCOMPARE(w.BPMBtn()->geometry(), QRect(659, 36, 21, 21));
        QCOMPARE(w.MoviePlayer1()->geometry(), QRect(71, -1, 629, 24));
        QCOMPARE(w.PlayerPosBackground()->geometry(), QRect(0, -1, 73, 24));

        w.resize(100, 100);
        QTRY_COMPARE(c->size(), QSize(600, 593));
    }

    void atTheMinimumSizeNoControlCoversAnother()
    {
        MainWindow w;
        QWidget* c = w.Client();
        // Every control, back to front, which is the order they were made in.
        QList<QWidget*> all = {w.LabelTxt(0), w.TimelineLst(), w.PlayerPosBackground()};
        for (int i = 0; i < 15; ++i)
            all << w.TargetBtn(i);
        all << w.LabelTxt(1) << w.CommentFld() << w.Label1();
        for (int i = 0; i < 4; ++i)
            all << w.DifficultyBtn(i);
        all << w.BPMBtn() << w.TargetSoundsChk() << w.MetronomeChk() << w.BPMTxt() << w.MoviePlayer1()
            << w.IntensityGraph();
        QCOMPARE(c->findChildren<QWidget*>(Qt::FindDirectChildrenOnly), all);
        for (QWidget* control : all)
            QVERIFY(control->isVisibleTo(c));

        // Pairs whose rectangles meet, as "i-j" in that order.
        const auto overlaps = [&] {
            QStringList pairs;
            for (int i = 0; i < all.size(); ++i)
                for (int j = i + 1; j < all.size(); ++j)
                    if (all[i]->geometry().intersects(all[j]->geometry()))
                        pairs << QString("%1-%2").arg(i).arg(j);
            return pairs;
        };
        // The design's own: the wide box of "Play Target Sounds" over the
        // "BPM:" label's, and the player strip over the edge of the position box.
        const auto pair = [&](QWidget* back, QWidget* front) {
            return QString("%1-%2").arg(all.indexOf(back)).arg(all.indexOf(front));
        };
        const QStringList designed = {pair(w.LabelTxt(0), w.TargetSoundsChk()),
                                      pair(w.PlayerPosBackground(), w.MoviePlayer1())};
        QCOMPARE(overlaps(), designed);

        w.resize(1, 1);
        QTRY_COMPARE(c->size(), c->minimumSize());
        QCOMPARE(overlaps(), designed);
        for (QWidget* control : all) {
            const QRect g = control->geometry();
            // The top row sits one point above the client area by design.
            QVERIFY2(g.left() >= 0 && g.top() >= -1 && g.right() < c->width() && g.bottom() < c->height(),
                     control->metaObject()->className());
        }
    }

    void everyControlThatTakesTheFocusShowsIt()
    {
        MainWindow w;
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.MoviePlayer1()->setFocus();
        // Round the Tab chain once: each control as it looks with the focus,
        // then once the focus has moved on.
        QStringList unmarked;
        QList<QWidget*> visited;
        for (QWidget* focused = QApplication::focusWidget(); focused && !visited.contains(focused);
             focused = QApplication::focusWidget()) {
            visited << focused;
            const QImage marked = focused->grab().toImage();
            QTest::keyClick(focused, Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() != focused);
            if (focused->grab().toImage() == marked)
                unmarked << focused->metaObject()->className();
        }
        QCOMPARE(unmarked, QStringList());
        QList<QWidget*> takers;
        for (QWidget* control : w.Client()->findChildren<QWidget*>())
            if ((control->focusPolicy() & Qt::TabFocus) && control->isVisible())
                takers << control;
        QCOMPARE(visited.size(), takers.size());
    }

    void everyWindowShowsTheSharedMenus()
    {
        MainWindow a, b;
        QCOMPARE(a.menuBar()->actions(), b.menuBar()->actions());
        QCOMPARE(a.menuBar()->actions().size(), 2);
    }

    void loadingBuildsTheModelAndTheRows()
    {
        MainWindow* w = openSong(kHeader + "1,2,12,Bash,6,0,,first\n"
                                           "\n  \n"
                                           "1,3.25,1234,Slice,1,90,,\n"
                                           "1,2,34,Slice,6,45,,\n");
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("Song.wav"));
        QCOMPARE(w->BPMTxt()->text(), QString("120"));
        QVERIFY(w->SongTempo());
        QCOMPARE(w->SongTempo()->TimeForBeat(4), 2.0);
        QCOMPARE(w->DifficultyLevels(), std::string("1234"));
        QCOMPARE(w->Lines().size(), size_t(2));
        QCOMPARE(w->Lines().at(100).Count(), int64_t(2));
        // 8 beats: whole beats 0..8, the default half-beat rows, and 225 in place of 250.
        const std::vector<int64_t> expected = {0, 50, 100, 150, 200, 225, 300, 350, 400, 450, 500, 550,
                                               600, 650, 700, 750, 800, 850};
        QCOMPARE(TestSupport::RowKeys(*w), expected);
        QCOMPARE(w->TimelineLst()->Cell(5, 0), QString("1"));
        QCOMPARE(w->TimelineLst()->Cell(5, 1), QString("3.25"));
        QVERIFY(w->TimelineLst()->CellTag(5, 2) == &w->Lines().at(225));
        QVERIFY(w->TimelineLst()->CellTag(4, 2) == nullptr);
        QVERIFY(!w->Modified());
        closeWithoutPrompt(w);
    }

    void anMp3SongShowsItsRows()
    {
        const QString mp3 = TestSupport::MakeMp3Song(dir.path(), "Mp3", 4.0, "bpm: 120\n", kHeader + "1,2,1234,Bash,6,0,,\n");
        QVERIFY2(!mp3.isEmpty(), "lame is missing: run scripts/setup");
        QPointer<MainWindow> w = new MainWindow();
        w->LoadSong(mp3);
        QTRY_VERIFY_WITH_TIMEOUT(w && w->TimelineBuilt(), 5000);
        // About 4 s at 120 BPM: whole and half beats up to beat 8 at least.
        const std::vector<int64_t> keys = TestSupport::RowKeys(*w);
        QVERIFY2(keys.size() >= 17, qPrintable(QString::number(keys.size())));
        QCOMPARE(keys.front(), int64_t(0));
        QVERIFY(w->TimelineLst()->CellTag(static_cast<int>(w->RowForBeat100(100)), 2) == &w->Lines().at(100));
        // Knowing the length neither played nor moved the song.
        QVERIFY(!w->MoviePlayer1()->IsPlaying());
        QCOMPARE(w->MoviePlayer1()->Position(), 0.0);
        closeWithoutPrompt(w);
    }

    // lame -V2 -t writes no length header: from the loud first frames alone
    // the length would come out far too short, and the player would stop there.
    void aVbrMp3WithoutALengthHeaderShowsAndPlaysItsWholeLength()
    {
        const QString mp3 = TestSupport::MakeMp3Song(dir.path(), "Vbr", 16.0, "bpm: 120\n", kHeader,
                                                     {"-V2", "-t"}, 4.0);
        QVERIFY2(!mp3.isEmpty(), "lame is missing: run scripts/setup");
        QPointer<MainWindow> w = new MainWindow();
        w->LoadSong(mp3);
        QTRY_VERIFY_WITH_TIMEOUT(w && w->TimelineBuilt(), 5000);
        // 16 s at 120 BPM: rows up to beat 32 at least.
        const std::vector<int64_t> keys = TestSupport::RowKeys(*w);
        QVERIFY2(keys.back() >= 3200, qPrintable(QString::number(keys.back())));
        PlayerStrip* player = w->MoviePlayer1();
        QToolButton* play = nullptr;
        for (QToolButton* b : player->findChildren<QToolButton*>())
            if (b->toolTip() == "Play")
                play = b;
        QVERIFY(play);

        // The first Play after opening plays.
        QTest::mouseClick(play, Qt::LeftButton);
        // Generous: a loaded machine can take seconds to start the pipeline, and
        // a Play that is lost never gets there at all.
        QTRY_VERIFY_WITH_TIMEOUT(player->Position() > 0.3, 15000);
        QTest::mouseClick(play, Qt::LeftButton);
        QTRY_VERIFY(!player->IsPlaying());

        // The row of beat 31, 15.5 s in, is found and heard to the end.
        w->TimelineLst()->SetListIndex(static_cast<int>(w->RowForBeat100(3100)));
        QVERIFY2(std::abs(player->Position() - 15.51) < 0.002, qPrintable(QString::number(player->Position())));
        QTest::mouseClick(play, Qt::LeftButton);
        QTRY_VERIFY(player->IsPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(!player->IsPlaying(), 15000);
        QVERIFY2(player->Position() > 15.95, qPrintable(QString::number(player->Position())));
        closeWithoutPrompt(w);
    }

    void selectingARowMovesThePlayerAndFillsThePanel()
    {
        MainWindow* w = openSongAnsweringReport(kHeader + "2,1,12,Slice,6,90,,a\n2,1,34,Bash,6,0,,\n2,1,3,Throw,14,0,,c\n");
        QVERIFY(w);
        CustomClipListbox* list = w->TimelineLst();
        const int row = static_cast<int>(w->RowForBeat100(400));
        list->SetListIndex(row);
        QVERIFY(qAbs(w->MoviePlayer1()->Position() - 2.01) < 0.002);
        QVERIFY(w->SelectedLines() == &w->Lines().at(400));
        QCOMPARE(w->TargetBtn(5)->TargetType(), QString("Bash"));
        QCOMPARE(w->TargetBtn(5)->Levels(), QString("34"));
        QCOMPARE(w->TargetBtn(5)->Rotation(), int64_t(90));  // kept from the Slice before it
        QCOMPARE(w->TargetBtn(13)->TargetType(), QString("Throw"));
        QCOMPARE(w->CommentFld()->text(), QString("a"));  // the one a save keeps
        QVERIFY(!w->Modified());

        // Only level 1: the Slice shows, the Throw for level 3 does not.
        QTest::mouseClick(w->DifficultyBtn(0), Qt::LeftButton);
        QVERIFY(w->DifficultyBtn(0)->isChecked());
        QVERIFY(!w->DifficultyBtn(2)->isChecked());
        QCOMPARE(w->DifficultyLevels(), std::string("1"));
        QCOMPARE(list->ListIndex(), row);
        QCOMPARE(w->TargetBtn(5)->TargetType(), QString("Slice"));
        QCOMPARE(w->TargetBtn(5)->Levels(), QString("12"));
        QVERIFY(w->TargetBtn(13)->TargetType().isEmpty());

        // Shift adds a level and takes it away again; a plain click keeps only
        // the clicked level, also when it was pressed already.
        QTest::mouseClick(w->DifficultyBtn(2), Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(w->DifficultyLevels(), std::string("13"));
        QTest::mouseClick(w->DifficultyBtn(2), Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(w->DifficultyLevels(), std::string("1"));
        QTest::mouseClick(w->DifficultyBtn(0), Qt::LeftButton);
        QCOMPARE(w->DifficultyLevels(), std::string("1"));
        QTest::mouseClick(w->DifficultyBtn(0), Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(w->DifficultyLevels(), std::string(""));
        for (int i = 0; i < 15; ++i)
            QVERIFY(w->TargetBtn(i)->TargetType().isEmpty());
        closeWithoutPrompt(w);
    }

    void homeAndEndGoToTheFirstAndLastRow()
    {
        MainWindow* w = openSong(kHeader + "1,1,1234,Bash,1,0,,\n3,1.5,1234,Slice,2,90,,\n");
        QVERIFY(w);
        CustomClipListbox* list = w->TimelineLst();
        const int last = list->ListCount() - 1;
        QCOMPARE(list->RowTag(last), int64_t(850));
        list->setFocus();
        list->SetListIndex(3);
        QTRY_COMPARE(w->PlayerPosLine(), int64_t(3));

        struct Press {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            int first;      // the first selected row, which the panel shows
            int selected;   // how many rows are selected
            double seconds; // where the player then is
        };
        // 120 BPM: half a second a beat; selecting moves 0.01 s past the row, at most
        // to the end of the 4 s song.
        for (const Press& p : {Press{Qt::Key_End, {}, last, 1, 4.0}, Press{Qt::Key_Home, {}, 0, 1, 0.01},
                               Press{Qt::Key_End, Qt::ShiftModifier, 0, last + 1, 0.01}}) {
            QTest::keyClick(list, p.key, p.modifiers);
            QCOMPARE(list->ListIndex(), p.first);
            int selected = 0;
            for (int r = 0; r <= last; ++r)
                selected += list->Selected(r) ? 1 : 0;
            QCOMPARE(selected, p.selected);
            QVERIFY(w->SelectedLines() == list->CellTag(p.first, 2));
            QVERIFY2(qAbs(w->MoviePlayer1()->Position() - p.seconds) < 0.002,
                     qPrintable(QString::number(w->MoviePlayer1()->Position())));
        }
        QCOMPARE(w->TargetBtn(0)->TargetType(), QString("Bash"));
        QVERIFY(!w->Modified());
        closeWithoutPrompt(w);
    }

    // Measured on the list as drawn: for each text cell of a selected row,
    // the text pixels that stand out most from the cell's background.
    void everyTextOnASelectedRowIsReadable()
    {
        MainWindow* w = openSong(kHeader);
        QVERIFY(w);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        CustomClipListbox* list = w->TimelineLst();
        list->setFocus();
        const int half = static_cast<int>(w->RowForBeat100(50));   // "1.5"
        const int whole = static_cast<int>(w->RowForBeat100(100)); // "2"
        list->SetListIndex(half);
        list->SetSelected(whole, true);
        list->SetSelected(static_cast<int>(w->RowForBeat100(250)), true);  // "3.5"
        QTest::qWait(20);

        for (bool active : {true, false}) {
            if (!active)
                w->TargetBtn(0)->setFocus();  // the list loses the focus, the rows stay selected
            const QImage image = list->viewport()->grab().toImage();
            for (int row : {half, whole, static_cast<int>(w->RowForBeat100(250))}) {
                for (int column : {0, 1}) {
                    const QRect cell = list->visualRect(list->Model().index(row, column));
                    const QRgb background = image.pixel(cell.right() - 2, cell.center().y());
                    const QPalette::ColorGroup group = active ? QPalette::Active : QPalette::Inactive;
                    QCOMPARE(background & 0xFFFFFF, list->palette().color(group, QPalette::Highlight).rgb() & 0xFFFFFF);
                    double best = 1.0;
                    for (int y = cell.top() + 2; y < cell.bottom() - 1; ++y)
                        for (int x = cell.left(); x < cell.right(); ++x)
                            best = std::max(best, contrast(image.pixel(x, y), background));
                    QVERIFY2(best >= 4.5, qPrintable(QString("row %1 (\"%2\"), column %3: %4:1 on #%5")
                                                         .arg(row).arg(list->Cell(row, column)).arg(column)
                                                         .arg(best, 0, 'f', 2)
                                                         .arg(background & 0xFFFFFF, 6, 16, QChar('0'))));
                }
            }
        }
        closeWithoutPrompt(w);
    }

    void aRowBeyondTheBeatTableMovesThePlayerToTheTableEnd()
    {
        MainWindow* w = openSong(kHeader, "beatTimes: {0; 0.5; 1.0; 1.5; 2.0}\n");
        QVERIFY(w);
        // No bpm line: the label shows no tempo rather than its placeholder.
        QCOMPARE(w->BPMTxt()->text(), QString());
        const int row = w->TimelineLst()->ListCount() - 1;  // the half-beat row after beat 4
        QCOMPARE(w->TimelineLst()->RowTag(row), int64_t(450));
        QTRY_COMPARE(w->PlayerPosLine(), int64_t(0));  // the follower has found the start
        w->TimelineLst()->SetListIndex(row);
        QVERIFY(qAbs(w->MoviePlayer1()->Position() - 2.01) < 0.002);
        closeWithoutPrompt(w);
    }

    void aTargetPressOnARowWithoutLinesCreatesThem()
    {
        MainWindow* w = openSong(kHeader);
        QVERIFY(w);
        const int row = static_cast<int>(w->RowForBeat100(300));
        w->TimelineLst()->SetListIndex(row);
        QVERIFY(w->SelectedLines() == nullptr);
        QTest::mouseClick(w->TargetBtn(5), Qt::LeftButton, {}, QPoint(30, 30));
        QVERIFY(w->Lines().count(300));
        QVERIFY(w->SelectedLines() == &w->Lines().at(300));
        QVERIFY(w->TimelineLst()->CellTag(row, 2) == w->SelectedLines());
        QCOMPARE(w->SelectedLines()->Items.size(), size_t(1));
        QCOMPARE(w->SelectedLines()->Items[0].EventType, std::string("Bash"));
        QCOMPARE(w->SelectedLines()->Items[0].Levels, std::string("1234"));
        QCOMPARE(w->SelectedLines()->Items[0].Position, int64_t(6));
        QVERIFY(w->Modified());

        // A Slice press right of the centre turns it.
        QTest::mouseClick(w->TargetBtn(5), Qt::LeftButton, {}, QPoint(55, 30));
        QCOMPARE(w->SelectedLines()->Items[0].EventType, std::string("Slice"));
        QCOMPARE(w->SelectedLines()->Items[0].Rotation, int64_t(90));
        closeWithoutPrompt(w);
    }

    void theCloseBoxClearsOnlyItsOwnCell()
    {
        // Targets in three neighbouring cells of one row: the close box of the
        // middle one must leave the lines of the cells on either side alone.
        MainWindow* w = openSong(kHeader + "1,1,1234,Bash,5,0,,\n1,1,1234,Slice,6,90,,\n1,1,1234,Bash,7,0,,\n");
        QVERIFY(w);
        w->TimelineLst()->SetListIndex(0);
        TargetButton* cell = w->TargetBtn(5);
        QCOMPARE(cell->TargetType(), QString("Slice"));

        QTest::mouseMove(cell, QPoint(30, 30));  // the pointer over the cell shows its close box
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(cell->TargetType().isEmpty());
        QCOMPARE(w->TargetBtn(4)->TargetType(), QString("Bash"));
        QCOMPARE(w->TargetBtn(6)->TargetType(), QString("Bash"));
        QVERIFY(w->Modified());

        std::map<int64_t, std::string> levelsAt;
        for (const BeatLine& line : w->Lines().at(0).Items)
            levelsAt[line.Position] += line.Levels;
        QCOMPARE(levelsAt[5], std::string("1234"));
        QCOMPARE(levelsAt[6], std::string());
        QCOMPARE(levelsAt[7], std::string("1234"));
        closeWithoutPrompt(w);
    }

    void commentsGoOnTheFirstLine()
    {
        MainWindow* w = openSongAnsweringReport(kHeader + "1,1,1,Bash,1,0,,x\n1,1,2,Bash,2,0,,y\n1,1,3,Bash,3,0,,\n");
        QVERIFY(w);
        w->TimelineLst()->SetListIndex(0);
        QCOMPARE(w->CommentFld()->text(), QString("x"));  // the one a save keeps
        QVERIFY(!w->Modified());
        w->CommentFld()->setText("intro");
        const LineArray& la = w->Lines().at(0);
        QCOMPARE(la.Items[0].Comment, std::string("intro"));
        QVERIFY(la.Items[1].Comment.empty());
        QVERIFY(la.Items[2].Comment.empty());
        QVERIFY(w->Modified());

        closeWithoutPrompt(w);
    }

    // On the demo with level 1 alone, row 3-1 (a Throw with its comment)
    // pasted on row 1-1 (a Bash with its own): the row then holds two
    // comments, and the field shows the one that a save writes.
    void theCommentFieldShowsTheCommentASaveWrites()
    {
        const QString demo = QFileInfo(QString(__FILE__)).absolutePath() + "/../../examples/Demo.song/";
        const QString folder = dir.path() + "/Demo.song/";
        QVERIFY(QDir().mkpath(folder));
        for (const char* name : {"demo.wav", "demo-meta.txt", "demo-beatdata.csv"})
            QVERIFY(QFile::copy(demo + name, folder + name));
        MainWindow* w = TestSupport::OpenSongWindow<MainWindow>(folder + "demo.wav");
        QVERIFY(w);
        CustomClipListbox* list = w->TimelineLst();
        QLineEdit* field = w->CommentFld();
        auto select = [w, list](int64_t key) { list->SetListIndex(static_cast<int>(w->RowForBeat100(key))); };
        auto firstLinesSaved = [w](int count) {
            QFile file(QString::fromStdString(w->BeatsFile().string()));
            file.open(QIODevice::ReadOnly);
            return file.readAll().split('\n').mid(1, count);
        };
        QTest::mouseClick(w->DifficultyBtn(0), Qt::LeftButton);
        QCOMPARE(w->DifficultyLevels(), std::string("1"));
        list->setFocus();
        select(800);
        QVERIFY(CommandDispatch::Dispatch("EditCopy", w));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("3,1,1234,Throw,14,0,,\"First throw, in the middle\""));
        select(0);
        QVERIFY(CommandDispatch::Dispatch("EditPaste", w));
        QCOMPARE(field->text(), QString("Intro"));

        QVERIFY(CommandDispatch::Dispatch("FileSave", w));
        QCOMPARE(firstLinesSaved(3), (QList<QByteArray>{"1,1,234,Bash,6,0,,Intro", "1,1,1234,Throw,14,0,,", "1,3,1234,Bash,7,0,,"}));
        select(800);
        select(0);
        QCOMPARE(field->text(), QString("Intro"));

        // Emptied while the pasted line still carries its comment: the row
        // keeps no comment, and none comes up after the save.
        QVERIFY(CommandDispatch::Dispatch("EditPaste", w));
        QCOMPARE(field->text(), QString("Intro"));
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QVERIFY(CommandDispatch::Dispatch("FileSave", w));
        QCOMPARE(firstLinesSaved(4), (QList<QByteArray>{"1,1,234,Bash,6,0,,", "1,1,234,Throw,14,0,,",
                                                         "1,1,1234,Throw,14,0,,", "1,3,1234,Bash,7,0,,"}));
        select(800);
        select(0);
        QCOMPARE(field->text(), QString());
        closeWithoutPrompt(w);
    }

    // The field holds whatever comment the file holds, however long.
    void aLongCommentSurvivesAnEdit()
    {
        QByteArray comment;
        while (comment.size() < 100000)
            comment += "verse " + QByteArray::number(comment.size()) + " ";
        comment.truncate(100000);
        comment.back() = '.';
        const QByteArray original = kHeader + "1,1,1234,Bash,1,0,," + comment + "\n1,3,1234,Bash,7,0,,\n";
        MainWindow* w = openSong(original, "bpm: 120\n", 4.0, "LongComment");
        QVERIFY(w);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->TimelineLst()->SetListIndex(0);
        QLineEdit* field = w->CommentFld();
        QCOMPARE(field->text().size(), 100000);
        field->setFocus();
        field->end(false);

        QTest::keyClick(field, Qt::Key_X);
        QCOMPARE(w->Lines().at(0).Items[0].Comment, (comment + "x").toStdString());
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(w->Lines().at(0).Items[0].Comment, comment.toStdString());
        QVERIFY(w->Modified());
        QVERIFY(w->DoSave());
        QFile file(QString::fromStdString(w->BeatsFile().string()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), original);
        closeWithoutPrompt(w);
    }

    // The beat file keeps no comment without a target, so the field takes
    // text only on a row that holds a line with levels.
    void aCommentNeedsATargetOnItsRow()
    {
        MainWindow* w = openSongAnsweringReport(kHeader + "1,2,1234,Bash,6,0,,kept\n1,3,,<Comment Only>,0,0,,from file\n");
        QVERIFY(w);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        CustomClipListbox* list = w->TimelineLst();
        QLineEdit* field = w->CommentFld();
        const QString hint = MainWindow::CommentNeedsTargetHint();
        QVERIFY(hint.contains("target"));
        auto typeInto = [&](const QString& text) {
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, text);
        };

        struct Row {
            int64_t key;
            bool takesText;
            QString shown;
        };
        // No lines, a comment-only line read from the file (shown as today), a target.
        for (const Row& row : {Row{300, false, ""}, Row{200, false, "from file"}, Row{100, true, "kept"}}) {
            list->SetListIndex(static_cast<int>(w->RowForBeat100(row.key)));
            QCOMPARE(field->isReadOnly(), !row.takesText);
            QCOMPARE(field->placeholderText(), row.takesText ? QString() : hint);
            QCOMPARE(field->text(), row.shown);
        }
        QVERIFY(!w->Modified());

        // The Edit menu changes no read-only comment either; Cut still copies.
        list->SetListIndex(static_cast<int>(w->RowForBeat100(200)));
        field->setFocus();
        field->selectAll();
        QVERIFY(CommandDispatch::Dispatch("EditClear", w));
        QVERIFY(CommandDispatch::Dispatch("EditCut", w));
        QCOMPARE(field->text(), QString("from file"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("from file"));
        QCOMPARE(w->Lines().at(200).Items[0].Comment, std::string("from file"));

        // Typed or pasted text does not reach a row without a target.
        list->SetListIndex(static_cast<int>(w->RowForBeat100(300)));
        typeInto("lonely comment");
        QGuiApplication::clipboard()->setText("pasted");
        QVERIFY(CommandDispatch::Dispatch("EditPaste", w));
        QVERIFY(field->text().isEmpty());
        QVERIFY(!w->Lines().count(300));
        QVERIFY(!w->Modified());

        // A target placed on the row opens the field; deleting it closes it.
        QTest::mouseClick(w->TargetBtn(0), Qt::LeftButton, {}, QPoint(30, 30));
        QVERIFY(!field->isReadOnly());
        QVERIFY(field->placeholderText().isEmpty());
        typeInto("now kept");
        QCOMPARE(w->Lines().at(300).Items[0].Comment, std::string("now kept"));
        QVERIFY(w->TimelineLst_KeyDown(QString(QChar(127))));
        QVERIFY(w->Lines().at(300).Items[0].Levels.empty());
        QVERIFY(field->isReadOnly());
        QCOMPARE(field->placeholderText(), hint);
        closeWithoutPrompt(w);
    }

    void aCommentNeverHoldsALineBreak_data()
    {
        QTest::addColumn<QString>("pasted");  // null: the rows 1-1 to 1-3.5 copied by the window
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("field");  // the comment's field in the saved line
        const QString rows = "1,1,1234,Bash,1,0,, 1,3,1234,Bash,7,0,, 1,3.5,,,0,0,,";
        QTest::newRow("copied rows") << QString() << rows << "\"" + rows + "\"";
        QTest::newRow("CR LF") << "a\r\nb" << "a b" << "a b";
        QTest::newRow("CR") << "a\rb" << "a b" << "a b";
        // The trailing blank is quoted, so that reading the file keeps it.
        QTest::newRow("mixed, at the end") << "a\n\r\nb\r" << "a  b " << "\"a  b \"";
    }

    void aCommentNeverHoldsALineBreak()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, comment);
        QFETCH(QString, field);
        MainWindow* w = openSong(kHeader + "1,1,1234,Bash,1,0,,\n1,3,1234,Bash,7,0,,\n", "bpm: 120\n", 4.0,
                                 QString("Comment%1").arg(QTest::currentDataTag()).remove(' '));
        QVERIFY(w);
        CustomClipListbox* list = w->TimelineLst();
        if (pasted.isNull()) {
            list->SetListIndex(0);
            for (int64_t key : {50, 100, 150, 200, 250})
                list->SetSelected(static_cast<int>(w->RowForBeat100(key)), true);
            w->CopyBeats();
            QVERIFY(QGuiApplication::clipboard()->text().contains('\n'));
        } else {
            QGuiApplication::clipboard()->setText(pasted);
        }
        list->SetListIndex(0);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->CommentFld()->setFocus();
        QVERIFY(CommandDispatch::Dispatch("EditPaste", w));
        QCOMPARE(w->CommentFld()->text(), comment);
        QCOMPARE(w->CommentFld()->cursorPosition(), comment.size());
        QCOMPARE(QString::fromStdString(w->Lines().at(0).Items[0].Comment), comment);
        QVERIFY(w->DoSave());
        QCOMPARE(readFile(QString::fromStdString(w->BeatsFile().string())),
                 kHeader + "1,1,1234,Bash,1,0,," + field + "\n1,3,1234,Bash,7,0,,\n");
        closeWithoutPrompt(w);
    }

    void saveWritesTheEditedBeatFile()
    {
        MainWindow* w = openSong(kHeader + "2,1,12,Slice,6,90,,\"say \"\"hi\"\", ok\"\n", "bpm: 120\n", 4.0, "Saver");
        QVERIFY(w);
        w->TimelineLst()->SetListIndex(0);
        QTest::mouseClick(w->TargetBtn(0), Qt::LeftButton, {}, QPoint(30, 30));
        QVERIFY(w->Modified());
        QVERIFY(w->DoSave());
        QVERIFY(!w->Modified());
        QCOMPARE(readFile(QString::fromStdString(w->BeatsFile().string())),
                 QString(kHeader + "1,1,1234,Bash,1,0,,\n2,1,12,Slice,6,90,,\"say \"\"hi\"\", ok\"\n"));
        closeWithoutPrompt(w);
    }

    // Lines that a save would drop or change: the author hears of it once, as
    // the song opens and before any edit, and can still close it unsaved.
    void linesASaveWouldNotKeepAreToldOnceWhenTheSongOpens()
    {
        const QByteArray beats = kHeader + "TODO: check the chorus\n"
                                           "1,1,1234,Bash,1,0,,hello, world\n"
                                           "1,2,,Bash,2,0,,\n"
                                           "2,0x3,1,Bash,3,0,,\n"  // read at 1-4, which a row shows
                                           "1,3,1,Bash,4,0,,\n";
        QString told;
        MainWindow* w = openSongAnsweringReport(beats, "Told", &told);
        QVERIFY2(w, qPrintable(told));
        const QString beatFile = QString::fromStdString(w->BeatsFile().string());
        QVERIFY2(told.contains("\"" + beatFile + "\" has 4 lines"), qPrintable(told));
        for (const char* line : {"Line 2: not a beat line", "Line 3: more than eight fields", "Line 4: no levels",
                                 "Line 5: a number that does not read"})
            QVERIFY2(told.contains(line), qPrintable(told));
        QVERIFY(!w->Modified());

        // Only once: later rebuilds of the rows say nothing.
        int again = 0;
        TestSupport::AnswerNextModal([&again](QWidget* m) { ++again; TestSupport::PressButton(m, "OK"); }, 300);
        w->ReloadTimeline();
        QTest::qWait(400);
        QCOMPARE(again, 0);

        // Closed unsaved, the file stays as the author wrote it.
        closeWithoutPrompt(w);
        QCOMPARE(readFile(beatFile).toUtf8(), beats);

        // Saved, the file opens without a word.
        w = openSongAnsweringReport(beats, "Told");
        QVERIFY(w);
        QVERIFY(w->DoSave());
        closeWithoutPrompt(w);
        int shown = 0;
        TestSupport::AnswerNextModal([&shown](QWidget* m) { ++shown; TestSupport::PressButton(m, "OK"); }, 1000);
        w = openSong(readFile(beatFile).toUtf8(), "bpm: 120\n", 4.0, "Told");
        QVERIFY(w);
        QTest::qWait(300);
        QCOMPARE(shown, 0);
        closeWithoutPrompt(w);
    }

    // The editor runs in the author's locale (Qt sets the C library's from the
    // environment), where the decimal point may be another, here two bytes long.
    void aSongReadsShowsAndSavesTheSameInEveryLocale()
    {
        const MultiBytePointLocale locale;
        QVERIFY2(locale.Active(), MultiBytePointLocale::Missing());
        const QString audio = TestSupport::MakeSong(dir.path(), "Pashto", 4.0, "bpm: 120.5\nbeatOffset: 0.15\n",
                                                    kHeader + "2,1.5,1,Bash,1,0,,\"a, b\"\n"
                                                              "2,+3.5,1,Bash,2,0,,\n"
                                                              "1,2.25e0,1,Bash,3,0,,\n");
        MainWindow* w = TestSupport::OpenSongWindow<MainWindow>(audio);
        QVERIFY(w);
        QCOMPARE(w->SongTempo()->TimeForBeat(0.0), 0.15);
        QCOMPARE(w->SongTempo()->TimeForBeat(241.0), 0.15 + 120.0);
        QCOMPARE(w->Lines().size(), size_t(3));
        for (const int64_t key : {125, 450, 650}) {
            const int row = static_cast<int>(w->RowForBeat100(key));
            QVERIFY2(w->TimelineLst()->CellTag(row, 2) == &w->Lines().at(key), qPrintable(QString::number(key)));
        }
        QCOMPARE(w->TimelineLst()->Cell(static_cast<int>(w->RowForBeat100(450)), 1), QString("1.5"));
        QVERIFY(w->DoSave());
        const QString saved = kHeader + "1,2.25,1,Bash,3,0,,\n2,1.5,1,Bash,1,0,,\"a, b\"\n2,3.5,1,Bash,2,0,,\n";
        QCOMPARE(readFile(QString::fromStdString(w->BeatsFile().string())), saved);
        closeWithoutPrompt(w);

        // The file the editor wrote comes back and saves as it was.
        w = TestSupport::OpenSongWindow<MainWindow>(audio);
        QVERIFY(w);
        QVERIFY(w->DoSave());
        QCOMPARE(readFile(QString::fromStdString(w->BeatsFile().string())), saved);
        closeWithoutPrompt(w);
    }

    // Windows on one song stay independent, but a save never silently
    // replaces what another window wrote since this one read or saved.
    void aSaveOverAnotherWindowsSaveAsksFirst()
    {
        const QString audio = TestSupport::MakeSong(dir.path(), "Shared", 4.0, "bpm: 120\n", kHeader);
        const QString beatFile = dir.path() + "/Shared.song/Shared-beatdata.csv";
        MainWindow* w1 = TestSupport::OpenSongWindow<MainWindow>(audio);
        MainWindow* w2 = TestSupport::OpenSongWindow<MainWindow>(audio);
        QVERIFY(w1 && w2);
        bool saved = false;

        addBash(w1, 0);
        QCOMPARE(saveAnswering(w1, false, &saved), QString());
        QVERIFY(saved);
        QCOMPARE(readFile(beatFile), kHeader + "1,1,1234,Bash,1,0,,\n");

        addBash(w2, 3);
        const QString question = saveAnswering(w2, false, &saved);
        QCOMPARE(question, "The beat file \"" + beatFile
                               + "\" has changed on disk since this window last read or saved it.");
        // Cancel: nothing written, the edit and its mark kept.
        QVERIFY(!saved);
        QVERIFY(w2->Modified());
        QCOMPARE(w2->Lines().at(0).Items.size(), size_t(1));
        QCOMPARE(readFile(beatFile), kHeader + "1,1,1234,Bash,1,0,,\n");

        QCOMPARE(saveAnswering(w2, true, &saved), question);
        QVERIFY(saved);
        QVERIFY(!w2->Modified());
        QCOMPARE(readFile(beatFile), kHeader + "1,1,1234,Bash,4,0,,\n");
        // What this window wrote itself is no change.
        QCOMPARE(saveAnswering(w2, false, &saved), QString());
        QVERIFY(saved);

        // The first window is asked in its turn; through the close prompt,
        // Cancel keeps it open with its edits.
        addBash(w1, 5);
        QPointer<MainWindow> p1(w1);
        QString asked;
        TestSupport::AnswerNextModal([&asked](QWidget* m) {
            TestSupport::PressButton(m, "Save");
            TestSupport::AnswerNextModal([&asked](QWidget* q) {
                TestSupport::PressButton(q, QString(), &asked, nullptr, QMessageBox::Cancel);
            });
        });
        w1->close();
        QTRY_VERIFY(!asked.isEmpty());
        QTest::qWait(50);
        QVERIFY(!p1.isNull() && p1->isVisible());
        QVERIFY(w1->Modified());
        QCOMPARE(readFile(beatFile), kHeader + "1,1,1234,Bash,4,0,,\n");
        closeWithoutPrompt(w1);
        closeWithoutPrompt(w2);
    }

    // Another program's write counts as a change; the same bytes written
    // again do not, and a beat file missing at load is a normal state.
    void aSaveOverAnotherProgramsWriteAsksFirst_data()
    {
        QTest::addColumn<QByteArray>("atLoad");  // null: no beat file
        QTest::addColumn<QByteArray>("meanwhile");  // null: nothing happens
        QTest::addColumn<bool>("asks");
        const QByteArray line = kHeader + "2,1,12,Slice,6,90,,\n";
        const QByteArray other = kHeader + "2,1,12,Slice,6,45,,\n";  // the same size
        QTest::newRow("same size, other bytes") << line << other << true;
        QTest::newRow("the same bytes written again") << line << line << false;
        QTest::newRow("removed") << line << QByteArray() << false;
        QTest::newRow("made while missing") << QByteArray() << other << true;
        QTest::newRow("still missing") << QByteArray() << QByteArray() << false;
    }

    void aSaveOverAnotherProgramsWriteAsksFirst()
    {
        QFETCH(QByteArray, atLoad);
        QFETCH(QByteArray, meanwhile);
        QFETCH(bool, asks);
        const QString beatFile = dir.path() + "/Other.song/Other-beatdata.csv";
        QFile::remove(beatFile);
        const QString audio = TestSupport::MakeSong(dir.path(), "Other", 4.0, "bpm: 120\n", atLoad);
        MainWindow* w = TestSupport::OpenSongWindow<MainWindow>(audio);
        QVERIFY(w);
        QFile::remove(beatFile);
        if (!meanwhile.isNull())
            QVERIFY(TestSupport::WriteText(beatFile, meanwhile));
        addBash(w, 0);
        bool saved = false;
        const QString question = saveAnswering(w, false, &saved);
        QCOMPARE(!question.isEmpty(), asks);
        QCOMPARE(saved, !asks);
        QCOMPARE(readFile(beatFile), asks ? QString::fromUtf8(meanwhile)
                                          : QString::fromUtf8(kHeader) + "1,1,1234,Bash,1,0,,\n"
                                                + (atLoad.isNull() ? "" : "2,1,12,Slice,6,90,,\n"));
        closeWithoutPrompt(w);
    }

    void aFailedSaveKeepsTheChangesAndSaysWhy()
    {
        MainWindow* w = openSong(kHeader + "1,1,1,Bash,1,0,,\n", "bpm: 120\n", 4.0, "Locked");
        QVERIFY(w);
        w->TimelineLst()->SetListIndex(0);
        QTest::mouseClick(w->TargetBtn(1), Qt::LeftButton, {}, QPoint(30, 30));
        // Turn the beat file into a folder: no write can replace it.
        const QString beatFile = QString::fromStdString(w->BeatsFile().string());
        QFile::remove(beatFile);
        QDir().mkpath(beatFile + "/blocker");
        QString message;
        TestSupport::AnswerNextModal([&message](QWidget* m) {
            QString informative;
            TestSupport::PressButton(m, "OK", nullptr, &informative, QMessageBox::Ok);
            message = informative;
        });
        QVERIFY(!w->DoSave());
        QVERIFY(w->Modified());
        QVERIFY2(message.contains("Locked-beatdata.csv"), qPrintable(message + "|"));
        QVERIFY(QFileInfo(beatFile + "/blocker").isDir());
        QDir(beatFile).removeRecursively();
        closeWithoutPrompt(w);
    }

    // A song that cannot be loaded must not open half-loaded: an empty song
    // saved over the author's beat file would lose it.
    void aSongThatCannotBeLoadedDoesNotOpen_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("broken");  // which file is made unusable, and how
        QTest::addColumn<QString>("named");   // what the message must name
        QTest::newRow("no metafile") << "NoMeta" << "meta:remove" << "NoMeta-meta.txt";
        QTest::newRow("unreadable metafile") << "BadMeta" << "meta:folder" << "BadMeta-meta.txt";
        QTest::newRow("unreadable beat file") << "BadBeats" << "beats:folder" << "BadBeats-beatdata.csv";
        QTest::newRow("UTF-16 beat file") << "Wide" << "beats:utf16" << "Wide-beatdata.csv\": The text is in UTF-16LE";
        // A failure that is no file error: a sparse terabyte is more than memory holds.
        QTest::newRow("beat file larger than memory")
            << "Huge" << "beats:sparse" << "Huge-beatdata.csv\": There is not enough memory to read it";
        QTest::newRow("more beats than a timeline shows")
            << "Fast" << "meta:fast" << "Fast.wav\n\nThe song is too long for the timeline: ";
        QTest::newRow("not audio") << "Broken" << "audio:text" << "Broken.wav";
        QTest::newRow("empty audio file") << "Empty" << "audio:empty" << "Empty.wav\n\nThe file is empty.";
        // A length that does not come within the wait (made short here).
        QTest::newRow("no length in time") << "Slow" << "audio:no-wait" << "Slow.mp3";
    }

    void aSongThatCannotBeLoadedDoesNotOpen()
    {
        QFETCH(QString, base);
        QFETCH(QString, broken);
        QFETCH(QString, named);
        const bool noWait = broken.endsWith("no-wait");
        const QString audio = noWait ? TestSupport::MakeMp3Song(dir.path(), base, 2.0, "bpm: 100\n", kHeader)
                                     : TestSupport::MakeSong(dir.path(), base, 2.0, "bpm: 100\n", kHeader);
        QVERIFY2(!audio.isEmpty(), "lame is missing: run scripts/setup");
        const QString folder = dir.path() + "/" + base + ".song/";
        const QString target = broken.startsWith("meta") ? folder + base + "-meta.txt"
                               : broken.startsWith("beats") ? folder + base + "-beatdata.csv"
                                                            : audio;
        if (!noWait)
            QFile::remove(target);
        if (broken.endsWith("folder"))
            QDir().mkpath(target);
        else if (broken.endsWith("text"))
            TestSupport::WriteText(target, "this is not audio");
        else if (broken.endsWith("empty"))
            TestSupport::WriteText(target, "");
        else if (broken.endsWith("fast"))
            TestSupport::WriteText(target, "bpm: 1000000000\n");
        else if (broken.endsWith("sparse")) {
#if defined(__SANITIZE_ADDRESS__)
            QSKIP("the address sanitizer ends the program where an allocation would fail");
#endif
            // Where the system promises any amount of memory, the read would take it all.
            QFile overcommit("/proc/sys/vm/overcommit_memory");
            if (overcommit.open(QIODevice::ReadOnly) && overcommit.readAll().trimmed() == "1")
                QSKIP("this system never refuses memory");
            TestSupport::WriteText(target, kHeader + "1,1,1234,Bash,3,0,,a\n");
            QFile file(target);
            if (!file.resize(qint64(1) << 40))
                QSKIP("no sparse files here");
        } else if (broken.endsWith("utf16")) {
            // As a spreadsheet saves "Unicode" text: the file would read as junk.
            const QString csv = QString::fromUtf8(kHeader) + "1,1,1234,Bash,3,0,,a\n";
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("\xFF\xFE");
            file.write(reinterpret_cast<const char*>(csv.utf16()), csv.size() * 2);
        }

        QString text;
        TestSupport::AnswerNextModal([&text](QWidget* m) { TestSupport::PressButton(m, "OK", &text, nullptr, QMessageBox::Ok); });
        QPointer<MainWindow> w = new MainWindow();
        if (noWait)
            w->MoviePlayer1()->DurationWaitMs = 0;
        w->LoadSong(audio);
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 5000);
        if (broken.endsWith("sparse"))
            QCOMPARE(QFileInfo(target).size(), qint64(1) << 40);
        QVERIFY2(text.startsWith("Unable to load song\n\n"), qPrintable(text));
        QVERIFY2(text.contains(named), qPrintable(text));
        // The audio file's alert names the file, then why it cannot be played.
        if (broken.startsWith("audio")) {
            QVERIFY2(text.startsWith(QString("Unable to load song\n\n") + audio + "\n\n"), qPrintable(text));
            QVERIFY2(text.size() > QString("Unable to load song\n\n").size() + audio.size() + 4, qPrintable(text));
        }
    }

    // Without a tempo no row lies on a beat: the song does not open, the
    // author learns what the metafile holds and what to do, and the beat file
    // stays as it is.
    void aSongWithoutATempoSaysSoAndDoesNotOpen_data()
    {
        QTest::addColumn<QByteArray>("meta");
        QTest::addColumn<QString>("holds");
        QTest::newRow("no bpm line") << QByteArray("title: Tune\nbeatOffset: 0.15\n") << "it has no \"bpm:\" line";
        QTest::newRow("bpm 0") << QByteArray("bpm: 0\n")
                               << "its \"bpm:\" line reads \"0\", and the tempo must be a number above 0";
        QTest::newRow("bpm not a number")
            << QByteArray("bpm: fast\n") << "its \"bpm:\" line reads \"fast\", and the tempo must be a number above 0";
        QTest::newRow("negative bpm")
            << QByteArray("bpm: -120\n") << "its \"bpm:\" line reads \"-120\", and the tempo must be a number above 0";
    }

    void aSongWithoutATempoSaysSoAndDoesNotOpen()
    {
        QFETCH(QByteArray, meta);
        QFETCH(QString, holds);
        const QByteArray beats = kHeader + "1,1,1234,Bash,3,0,,a\n2,2.5,12,Slice,6,90,,\n";
        const QString audio = TestSupport::MakeSong(dir.path(), "NoTempo", 2.0, meta, beats);
        const QString metaFile = dir.path() + "/NoTempo.song/NoTempo-meta.txt";
        const QString beatFile = dir.path() + "/NoTempo.song/NoTempo-beatdata.csv";

        QPointer<MainWindow> w = new MainWindow();
        w->show();
        QString text, label = "(no alert)";
        TestSupport::AnswerNextModal([&](QWidget* m) {
            label = w ? w->BPMTxt()->text() : "(no window)";
            TestSupport::PressButton(m, "OK", &text, nullptr, QMessageBox::Ok);
        });
        w->LoadSong(audio);
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 5000);
        QCOMPARE(text, "Unable to load song\n\nThe metafile \"" + metaFile + "\" gives the song no tempo: " + holds
                           + ".\n\nEnter the song's tempo in beats per minute there (such as \"bpm: 140\"), then "
                             "open the song again.");
        // Behind the alert the label showed no tempo the song does not have.
        QCOMPARE(label, QString());
        QCOMPARE(readFile(beatFile), QString::fromUtf8(beats));
        QCOMPARE(readFile(metaFile), QString::fromUtf8(meta));
    }

    // Only loading ends in "Unable to load song" and a closed window; an error
    // of the player later on must not throw away the author's edits.
    void aPlayerErrorAfterLoadingKeepsTheWindowAndItsEdits()
    {
        MainWindow* w = openSong(kHeader + "1,1,1,Bash,1,0,,\n", "bpm: 120\n", 4.0, "LateError");
        QVERIFY(w);
        QPointer<MainWindow> p(w);
        w->TimelineLst()->SetListIndex(0);
        QTest::mouseClick(w->TargetBtn(1), Qt::LeftButton, {}, QPoint(30, 30));
        QVERIFY(w->Modified());

        QString text, informative;
        bool answered = false;
        TestSupport::AnswerNextModal([&](QWidget* m) {
            TestSupport::PressButton(m, "OK", &text, &informative, QMessageBox::Ok);
            answered = true;
        });
        emit w->MoviePlayer1()->loadFailed("Internal data stream error.");
        QTRY_VERIFY(answered);
        QTest::qWait(50);
        QVERIFY(!p.isNull());
        QVERIFY(w->Modified());
        QCOMPARE(w->Lines().at(0).Count(), int64_t(2));
        QVERIFY2(!text.contains("Unable to load song"), qPrintable(text));
        QVERIFY2(text.contains(w->MoviePlayer1()->Movie()), qPrintable(text));
        QCOMPARE(informative, QString("Internal data stream error."));
        QVERIFY(w->DoSave());
        QVERIFY(readFile(QString::fromStdString(w->BeatsFile().string())).contains("1,1,1234,Bash,2,0,,"));
        closeWithoutPrompt(w);
    }

    void theHeaderNeverSorts()
    {
        MainWindow* w = openSong(kHeader);
        QVERIFY(w);
        const auto before = TestSupport::RowKeys(*w);
        QVERIFY(w->TimelineLst_HeaderPressed(0));
        QCOMPARE(TestSupport::RowKeys(*w), before);
        closeWithoutPrompt(w);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
