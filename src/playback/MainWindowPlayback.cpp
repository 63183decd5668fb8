// The playback aids of the editor window: the play-position follower and its
// label, the intensity graph and the way to the BPM Estimator.
#include <QCheckBox>
#include <QPainter>
#include <QToolTip>

#include "BPMWindow.h"
#include "CueClock.h"
#include "CueOutput.h"
#include "CustomClipListbox.h"
#include "Follower.h"
#include "IntensitySums.h"
#include "MainWindow.h"
#include "PlayerStrip.h"
#include "SimpleControls.h"

void MainWindow::PlayCue(CueSound cue, bool stopFirst, double hearAtSeconds)
{
    if (cue == CueSound::None)
        return;
    if (CuePlayer) {
        CuePlayer(cue, stopFirst, hearAtSeconds);
        return;
    }
    CueOutput::Play(cue, stopFirst, hearAtSeconds);
}

void MainWindow::CancelScheduledCues()
{
    if (CuePlayer) {
        if (CueCanceller)
            CueCanceller();
        return;
    }
    CueOutput::CancelPending();
}

void MainWindow::PlayerPosTimer_Action()
{
    CustomClipListbox* list = mTimelineLst;
    const int64_t rowCount = list->ListCount();
    if (Follower::Clamp(playerPosLine, rowCount))
        return;
    const double clock = CueClockSeconds();
    const PlayPosition pos = mSmoother.Update(mMoviePlayer1->Position(), mMoviePlayer1->IsPlaying(), clock);
    if (mTempo && mCueScheduler.Follow(pos, *mTempo, clock))
        CancelScheduledCues();
    const TimelineModel& model = list->Model();
    auto keyAt = [&model](int64_t row) { return model.Row(static_cast<int>(row)).key; };
    const bool targetSounds = mTargetSoundsChk->isChecked();
    const bool metronome = mMetronomeChk->isChecked();
    if (Follower::Step(playerPosLine, rowCount, keyAt, mTempo.get(), pos.seconds)) {
        // While the song plays its rows are sounded ahead of time, below, so
        // that they are heard with the song's beat; the label changes as the
        // row is entered. A move while paused sounds the row at once.
        const TimelineRow& row = model.Row(static_cast<int>(playerPosLine));
        const Announcement a = Follower::Announce(row.key, row.targets, difficultyLevels,
                                                  targetSounds && !pos.playing, metronome && !pos.playing);
        mPlayerPosTxt->setText(QString::fromStdString(a.label));
        PlayCue(a.target, true);
        PlayCue(a.metronome, false);
    }
    if (pos.trusted && mTempo)
        mCueScheduler.Schedule(playerPosLine, rowCount, keyAt, *mTempo, pos.seconds, clock,
                               [&](int64_t r, double hearAt) {
                                   const TimelineRow& row = model.Row(static_cast<int>(r));
                                   if (targetSounds)
                                       PlayCue(Follower::TargetSound(row.targets, difficultyLevels), true, hearAt);
                                   if (metronome)
                                       PlayCue(Follower::MetronomeSound(row.key), false, hearAt);
                               });
}

namespace {
bool insideLabel(const QWidget* label, int x, int y)
{
    return x >= 0 && x <= label->width() && y >= 0 && y <= label->height();
}
}  // namespace

bool MainWindow::PlayerPosTxt_MouseDown(int, int)
{
    mPlayerPosTxt->SetTextColor(0x5555FF);
    return true;
}

void MainWindow::PlayerPosTxt_MouseDrag(int x, int y)
{
    mPlayerPosTxt->SetTextColor(insideLabel(mPlayerPosTxt, x, y) ? 0x5555FF : 0xCCCCCC);
}

void MainWindow::PlayerPosTxt_MouseUp(int x, int y)
{
    if (!insideLabel(mPlayerPosTxt, x, y))
        return;
    // Between a change that shortened the list and the next tick the row may
    // be gone: select nothing rather than a row that is not there.
    const int row = playerPosLine < mTimelineLst->ListCount() ? static_cast<int>(playerPosLine) : -1;
    mTimelineLst->SetListIndex(row);
    mPlayerPosTxt->SetTextColor(0xCCCCCC);
}

void MainWindow::IntensityGraph_Paint(QPainter& g)
{
    const int width = mIntensityGraph->width();
    const int height = mIntensityGraph->height();
    g.fillRect(QRect(0, 0, width, height), QColor::fromRgb(Intensity::kBackgroundColour));
    const int64_t n = Intensity::BarCount(mTempo.get(), mMoviePlayer1->Duration());
    if (n <= 0)
        return;
    const QColor bar = QColor::fromRgb(Intensity::kBarColour);
    for (const IntensityBar& b : Intensity::Bars(Intensity::MeasureSums(lines, difficultyLevels), n, width, height))
        g.fillRect(QRectF(b.x, b.top, b.width, b.height), bar);
}

void MainWindow::IntensityGraph_MouseMove(int x, int y)
{
    const int64_t n = Intensity::BarCount(mTempo.get(), mMoviePlayer1->Duration());
    const QString tag = QString::fromStdString(Intensity::HelpTag(x, mIntensityGraph->width(), n));
    mIntensityGraph->setToolTip(tag);
    // A tip already on screen keeps the text it was shown with: show it anew,
    // at the pointer, so it names the measure now under it.
    if (QToolTip::isVisible())
        QToolTip::showText(mIntensityGraph->mapToGlobal(QPoint(x, y)), tag, mIntensityGraph);
}

void MainWindow::BPMBtn_Action()
{
    BPMWindow::Instance()->ShowForSong(mMoviePlayer1);
}
