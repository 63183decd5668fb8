#include "Follower.h"

#include <algorithm>
#include <limits>

#include "Text.h"

namespace Follower {

bool Clamp(int64_t& playerPosLine, int64_t rowCount)
{
    if (playerPosLine < 0 || playerPosLine >= rowCount) {
        playerPosLine = rowCount - 1;
        return true;
    }
    return false;
}

int64_t PlayHundredth(double beat)
{
    const double h = std::floor(beat * 100.0);
    // 2^63 is exactly representable; anything at or beyond it would overflow the cast.
    constexpr double limit = 9223372036854775808.0;
    if (!(h < limit))
        return std::numeric_limits<int64_t>::max();
    if (h < -limit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(h);
}

std::string LabelText(int64_t key)
{
    const int64_t beat = key / 100;
    return Text::FromInt(beat / 4 + 1) + "-" + Text::FromInt(beat % 4 + 1);
}

CueSound TargetSound(const LineArray* row, const std::string& levels)
{
    if (row == nullptr)
        return CueSound::None;
    if (row->HasBash(levels))
        return CueSound::Bash;
    if (row->HasSlice(levels))
        return CueSound::Slash;
    return CueSound::None;
}

CueSound MetronomeSound(int64_t key)
{
    if (key % 100 != 0)
        return CueSound::None;
    return (key / 100) % 4 == 0 ? CueSound::Tick : CueSound::Tock;
}

Announcement Announce(int64_t key, const LineArray* row, const std::string& levels, bool targetSounds, bool metronome)
{
    Announcement a;
    a.label = LabelText(key);
    if (targetSounds)
        a.target = TargetSound(row, levels);
    if (metronome)
        a.metronome = MetronomeSound(key);
    return a;
}

}  // namespace Follower

PlayPosition PositionSmoother::Update(double rawSeconds, bool playing, double clockSeconds)
{
    PlayPosition r;
    r.playing = playing;
    r.paused = mPlaying && !playing;
    const bool fresh = rawSeconds != mLastRaw;
    const double previousRaw = mLastRaw;
    mLastRaw = rawSeconds;
    mPlaying = playing;
    if (!playing)
        mMoving = false;

    if (!mMoving) {
        double out = mLastOut;
        if (fresh) {
            const bool back = rawSeconds < mLastOut - kSeekTolerance;
            if (playing && !back) {
                // The first move since playback started: from here on the clock runs the position.
                mMoving = true;
                RestartOffsets(rawSeconds, clockSeconds);
                r.trusted = true;
                out = std::max(mLastOut, rawSeconds);
            } else if (back || rawSeconds > mLastOut + kSeekTolerance) {
                r.seeked = true;
                out = rawSeconds;
            } else {
                // A reading that settles a few ms either side of where playback
                // stopped, or that the position had already run past: keep the
                // further one, so that pausing does not step back.
                out = std::max(mLastOut, rawSeconds);
            }
        }
        r.seconds = mLastOut = out;
        return r;
    }

    r.trusted = true;
    if (fresh) {
        const double offset = rawSeconds - clockSeconds;
        const double expected = Offset();
        if (rawSeconds < previousRaw - kSeekTolerance || offset > expected + kSeekTolerance) {
            // Sought while playing: follow at once, and trust the clock again
            // once the reading moves from there.
            mMoving = false;
            r.trusted = false;
            r.seeked = true;
            r.seconds = mLastOut = rawSeconds;
            return r;
        }
        if (offset < expected - kSeekTolerance) {
            RestartOffsets(rawSeconds, clockSeconds);  // the player stalled and goes on from where it stood
        } else {
            mOffsets[mOffsetNext] = offset;
            mOffsetNext = (mOffsetNext + 1) % kOffsetReadings;
            mOffsetCount = std::min(mOffsetCount + 1, kOffsetReadings);
            mFreshClock = clockSeconds;
        }
    }
    const double estimate = std::min(clockSeconds, mFreshClock + kStallAfter) + Offset();
    r.seconds = mLastOut = std::max(mLastOut, estimate);
    return r;
}

void PositionSmoother::RestartOffsets(double rawSeconds, double clockSeconds)
{
    mOffsets[0] = rawSeconds - clockSeconds;
    mOffsetCount = 1;
    mOffsetNext = 1 % kOffsetReadings;
    mFreshClock = clockSeconds;
}

double PositionSmoother::Offset() const
{
    double best = mOffsets[0];
    for (int i = 1; i < mOffsetCount; ++i)
        best = std::max(best, mOffsets[i]);
    return best;
}

void PositionSmoother::Reset()
{
    *this = PositionSmoother();
}

namespace {
// Ceil(beat * 100) within the int64 range; NaN gives the lowest key.
int64_t CeilHundredth(double beat)
{
    if (std::isnan(beat))
        return std::numeric_limits<int64_t>::min();
    const int64_t negated = Follower::PlayHundredth(-beat);
    return negated == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : -negated;
}
}  // namespace

bool CueScheduler::Follow(const PlayPosition& position, const Tempo& tempo, double clockSeconds)
{
    if (!position.seeked && !position.paused)
        return false;
    const bool waiting = mLastHearAt > clockSeconds;
    mLastHearAt = -std::numeric_limits<double>::infinity();
    if (position.seeked) {
        mNextKey = CeilHundredth(tempo.BeatForTime(position.seconds - kOnRowStart));
    } else {
        // Rows up to the position have been heard; the ones after it were
        // handed over to be heard later and are cancelled, so they are due again.
        const double beat = tempo.BeatForTime(position.seconds);
        if (!std::isnan(beat)) {
            const int64_t h = Follower::PlayHundredth(beat);
            if (h < std::numeric_limits<int64_t>::max())
                mNextKey = std::min(mNextKey, h + 1);
        }
    }
    return waiting;
}
