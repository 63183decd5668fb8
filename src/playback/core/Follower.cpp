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

double PositionSmoother::Update(double rawSeconds, bool playing, double clockSeconds)
{
    const bool fresh = rawSeconds != mLastRaw;
    mLastRaw = rawSeconds;

    // Paused, just started, or not yet seen moving: trust the player as it is.
    if (!playing || !mPlaying || !mMoving) {
        if (playing && mPlaying && fresh)
            mMoving = true;
        if (!playing || !mPlaying)
            mMoving = false;
        mPlaying = playing;
        mAnchorRaw = rawSeconds;
        mAnchorClock = clockSeconds;
        mLastOut = rawSeconds;
        return rawSeconds;
    }

    const double elapsed = std::clamp(clockSeconds - mAnchorClock, 0.0, kMaxExtrapolation);
    double smooth = mAnchorRaw + elapsed;
    if (fresh) {
        mAnchorRaw = rawSeconds;
        mAnchorClock = clockSeconds;
        if (std::abs(rawSeconds - smooth) > kSnapTolerance) {
            mLastOut = rawSeconds;
            return rawSeconds;
        }
        smooth = rawSeconds;
    }
    mLastOut = std::max(mLastOut, smooth);
    return mLastOut;
}

void PositionSmoother::Reset()
{
    *this = PositionSmoother();
}
