// The follower, its label and the intensity graph in a real window: a WAV
// written by the test plays (headless playback runs on the real clock) while
// the label walks the rows and the cue sounds are recorded.
#include <QApplication>
#include <cmath>
#include <map>
#include <QCheckBox>
#include <QHelpEvent>
#include <QToolTip>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "CueClock.h"
#include "CustomClipListbox.h"
#include "MainWindow.h"
#include "PlayerStrip.h"
#include "SimpleControls.h"
#include "TestSupport.h"

namespace {
const QByteArray kHeader = "Measure,Beat,Levels,Event Type,Position,Rotation,Details,Comment\n";

// A cue as the window hands it over, with the row it is for: the player's
// position when it was handed over plus the time until it is to be heard.
struct Cue {
    CueSound sound;
    bool stopFirst;
    double handedAt, hearAt;
    double rowSeconds;  // where in the song it belongs, estimated as above
    bool cancelled = false;
};
}  // namespace

class TestPlaybackAids : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    int songs = 0;

    MainWindow* openSong(const QByteArray& beats, const QByteArray& meta, double seconds)
    {
        return TestSupport::OpenSongWindow<MainWindow>(
            TestSupport::MakeSong(dir.path(), QString("Play%1").arg(++songs), seconds, meta, beats));
    }

    static void discard(MainWindow* w) { TestSupport::CloseDiscarding(w); }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void cleanup() { TestSupport::CloseEveryWindow(); }

    void playingWalksTheRowsAndSoundsTheCues()
    {
        // 120 BPM: a row every 0.25 s, slow enough that a busy machine
        // does not skip a row between two 10 ms ticks. A Bash on beat 1, a Slice on beat 2.5,
        // a Throw (no sound) on beat 3, a Bash for level 4 only on beat 5.
        MainWindow* w = openSong(kHeader + "1,2,12,Bash,1,0,,\n1,3.5,1,Slice,2,0,,\n1,4,1,Throw,14,0,,\n"
                                           "2,2,4,Bash,1,0,,\n",
                                 "bpm: 120\n", 4.5);
        QVERIFY(w);
        QTest::mouseClick(w->DifficultyBtn(0), Qt::LeftButton);  // level 1 only
        w->TargetSoundsChk()->setChecked(true);
        w->MetronomeChk()->setChecked(true);
        // The first cue handed over ahead of time from 2-1 (2.0 s) on pauses
        // playback, which must cancel it; playback goes on 0.2 s later and
        // must hand it over again.
        std::vector<Cue> cues;
        bool pausedOnce = false;
        w->CuePlayer = [&](CueSound sound, bool stopFirst, double hearAt) {
            const double now = CueClockSeconds();
            const double position = w->MoviePlayer1()->Position();
            cues.push_back({sound, stopFirst, now, hearAt, position + (hearAt - now)});
            if (!pausedOnce && hearAt > now + 0.005 && cues.back().rowSeconds > 1.94) {
                pausedOnce = true;
                w->MoviePlayer1()->Pause();
                QTimer::singleShot(200, w, [w] { w->MoviePlayer1()->Play(); });
            }
        };
        int cancels = 0;
        w->CueCanceller = [&] {
            ++cancels;
            const double now = CueClockSeconds();
            for (Cue& c : cues)
                if (c.hearAt > now)
                    c.cancelled = true;
        };
        QStringList labels;
        connect(w->PlayerPosTimer(), &QTimer::timeout, this, [&labels, w] {
            if (labels.isEmpty() || labels.last() != w->PlayerPosTxt()->text())
                labels << w->PlayerPosTxt()->text();
        });
        QTRY_COMPARE(w->PlayerPosLine(), int64_t(0));
        QTest::qWait(50);
        cues.clear();  // what the paused window sounded on reaching row 0
        w->MoviePlayer1()->Play();
        QTRY_VERIFY_WITH_TIMEOUT(w->MoviePlayer1()->Position() > 3.4, 8000);
        w->MoviePlayer1()->Pause();

        // The label walks the whole beats in order, none skipped, none twice.
        QVERIFY2(labels.size() >= 7, qPrintable(labels.join(' ')));
        QCOMPARE(labels.mid(0, 7), QStringList({"1-1", "1-2", "1-3", "1-4", "2-1", "2-2", "2-3"}));

        QVERIFY(pausedOnce);
        QVERIFY(cancels >= 1);

        // Sounds, per row, once each: the metronome on every whole-beat row,
        // Tick on a measure's first beat (1-1 too: playback starts on it);
        // Bash / Slash where the level-1 lines are. Each is to be heard when
        // the song gets to its row, on the same clock as the cue output's.
        std::map<QString, std::vector<CueSound>> heard;
        for (const Cue& c : cues) {
            if (c.cancelled)
                continue;
            const double beat = std::round(c.rowSeconds * 2.0 * 2.0) / 2.0;  // 120 BPM, half-beat rows
            QVERIFY2(std::abs(c.rowSeconds - beat / 2.0) < 0.03, qPrintable(QString::number(c.rowSeconds)));
            if (c.hearAt < c.handedAt)  // only the first row, found already playing
                QCOMPARE(beat, 0.0);
            const int whole = static_cast<int>(beat);
            const QString label = QString("%1-%2").arg(whole / 4 + 1).arg(whole % 4 + 1) + (beat != whole ? "+" : "");
            heard[label].push_back(c.sound);
        }
        auto soundsAt = [&heard](const QString& label) { return heard[label]; };
        QCOMPARE(soundsAt("1-1"), (std::vector<CueSound>{CueSound::Tick}));
        QCOMPARE(soundsAt("1-2"), (std::vector<CueSound>{CueSound::Bash, CueSound::Tock}));
        QCOMPARE(soundsAt("1-3"), (std::vector<CueSound>{CueSound::Tock}));
        QCOMPARE(soundsAt("1-3+"), (std::vector<CueSound>{CueSound::Slash}));
        QCOMPARE(soundsAt("1-4"), (std::vector<CueSound>{CueSound::Tock}));  // a Throw has no sound
        QCOMPARE(soundsAt("2-1"), (std::vector<CueSound>{CueSound::Tick}));
        QCOMPARE(soundsAt("2-2"), (std::vector<CueSound>{CueSound::Tock}));  // the Bash is for level 4
        for (const Cue& c : cues)
            QCOMPARE(c.stopFirst, c.sound == CueSound::Bash || c.sound == CueSound::Slash);
        discard(w);
    }

    void theLabelSelectsThePlayPositionRowWithoutMovingThePlayer()
    {
        MainWindow* w = openSong(kHeader + "1,3,1234,Bash,1,0,,\n", "bpm: 120\n", 4.0);
        QVERIFY(w);
        w->MoviePlayer1()->SetPosition(1.0);  // beat 2
        QTRY_COMPARE(w->PlayerPosTxt()->text(), QString("1-3"));
        const int64_t row = w->PlayerPosLine();
        MouseLabel* label = w->PlayerPosTxt();

        // Released outside: nothing selected, the colour as the drag left it.
        QVERIFY(w->PlayerPosTxt_MouseDown(5, 5));
        QCOMPARE(label->TextColor(), 0x5555FFu);
        w->PlayerPosTxt_MouseDrag(label->width() + 1, 5);
        QCOMPARE(label->TextColor(), 0xCCCCCCu);
        w->PlayerPosTxt_MouseUp(label->width() + 1, 5);
        QCOMPARE(w->TimelineLst()->ListIndex(), -1);

        // Released on the right and bottom edges still counts as inside.
        QVERIFY(w->PlayerPosTxt_MouseDown(5, 5));
        w->PlayerPosTxt_MouseDrag(label->width(), label->height());
        QCOMPARE(label->TextColor(), 0x5555FFu);
        w->PlayerPosTxt_MouseUp(label->width(), label->height());
        QCOMPARE(w->TimelineLst()->ListIndex(), static_cast<int>(row));
        QCOMPARE(label->TextColor(), 0xCCCCCCu);
        QCOMPARE(w->MoviePlayer1()->Position(), 1.0);
        QVERIFY(w->SelectedLines() == &w->Lines().at(200));
        discard(w);
    }

    void theGraphNamesTheMeasureUnderThePointer()
    {
        MainWindow* w = openSong(kHeader, "bpm: 120\n", 8.0);  // 16 beats: 4 measures
        QVERIFY(w);
        QCOMPARE(w->IntensityGraph()->width(), 305);
        w->IntensityGraph_MouseMove(80, 3);
        QCOMPARE(w->IntensityGraph()->toolTip(), QString("Intensity Graph\n(measure 2)"));
        w->IntensityGraph_MouseMove(0, 3);
        QCOMPARE(w->IntensityGraph()->toolTip(), QString("Intensity Graph\n(measure 1)"));
        discard(w);
    }

    void aShownGraphTipFollowsThePointer()
    {
        MainWindow* w = openSong(kHeader, "bpm: 120\n", 8.0);  // 4 measures, a bar 76.25 wide
        QVERIFY(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        Canvas* graph = w->IntensityGraph();
        QTest::mouseMove(graph, QPoint(10, 3));
        // The tip comes up after the usual hover delay; ask for it at once.
        QHelpEvent help(QEvent::ToolTip, QPoint(10, 3), graph->mapToGlobal(QPoint(10, 3)));
        QApplication::sendEvent(graph, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QString("Intensity Graph\n(measure 1)"));
        // Qt itself would only bring the tip up to date once the pointer rests:
        // the text and place must change with the move itself.
        for (const auto& [x, measure] : {std::pair{80, 2}, std::pair{160, 3}, std::pair{300, 4}, std::pair{20, 1}}) {
            QTest::mouseMove(graph, QPoint(x, 3));
            QVERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), QString("Intensity Graph\n(measure %1)").arg(measure));
            const QWidget* tip = nullptr;
            for (const QWidget* top : QApplication::topLevelWidgets())
                if (top->inherits("QTipLabel") && top->isVisible())
                    tip = top;
            QVERIFY(tip);
            const int fromPointer = tip->x() - graph->mapToGlobal(QPoint(x, 3)).x();
            QVERIFY2(fromPointer >= -tip->width() && fromPointer <= 40, qPrintable(QString::number(fromPointer)));
        }
        QToolTip::hideText();
        discard(w);
    }

    void selectingARowShowsItAtTempiJustAbove60()
    {
        // Selecting a row puts the player 10 ms past the row's time; at 60 to 63
        // BPM that is only just over one hundredth of a beat, so the player's
        // whole milliseconds must not fall short of it.
        for (const char* bpm : {"61", "62.5"}) {
            MainWindow* w = openSong(kHeader, QByteArray("bpm: ") + bpm + "\n", 10.0);
            QVERIFY(w);
            for (int beat = 1; beat <= 8; ++beat) {
                const int row = 2 * beat;  // whole and half beats
                QCOMPARE(w->TimelineLst()->RowTag(row), int64_t(100 * beat));
                w->TimelineLst()->SetListIndex(row);
                const QString label = QString("%1-%2").arg(beat / 4 + 1).arg(beat % 4 + 1);
                QTRY_COMPARE(w->PlayerPosTxt()->text(), label);
                QCOMPARE(w->PlayerPosLine(), int64_t(row));
            }
            discard(w);
        }
    }

    void theGraphDrawsABarPerMeasure()
    {
        // Measure 2: four whole-beat lines (4.0 of 10 -> 16.4 of 41 pixels).
        MainWindow* w = openSong(kHeader + "2,1,1,Bash,1,0,,\n2,2,1,Bash,1,0,,\n2,3,1,Bash,1,0,,\n2,4,1,Bash,1,0,,\n",
                                 "bpm: 120\n", 8.0);
        QVERIFY(w);
        const QImage image = w->IntensityGraph()->grab().toImage();
        const auto px = [&image](int x, int y) { return image.pixel(x, y) & 0xFFFFFF; };
        QCOMPARE(px(100, 40), 0x444444u);  // measure 2's bar
        QCOMPARE(px(100, 26), 0x444444u);
        QCOMPARE(px(100, 22), 0xEEEEEEu);  // above its 16.4 pixels
        QCOMPARE(px(20, 40), 0xEEEEEEu);   // measure 1 has no events
        discard(w);
    }
};

QTEST_MAIN(TestPlaybackAids)
#include "tst_PlaybackAids.moc"
