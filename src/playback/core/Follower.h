#pragma once
// The play-position follower of an editor window, without widgets: which
// timeline row the play position is in, and what to show and sound when that
// row changes. The window's 10 ms timer drives it:
//
//     const double pos = smoother.Update(rawSeconds, isPlaying, clockSeconds);
//     auto keyAt = [&](int64_t row) { return model.KeyAt(int(row)); };
//     if (Follower::Step(playerPosLine, model.rowCount(), keyAt, mTempo.get(), pos)) {
//         const Announcement a = Follower::Announce(keyAt(playerPosLine), model.LinesAt(playerPosLine),
//                                                   difficultyLevels, targetSoundsOn, metronomeOn);
//         ... set the label to a.label, play a.target (Stop then Play), then a.metronome (Play only)
//     }
#include <cmath>
#include <cstdint>
#include <string>

#include "LineArray.h"
#include "Tempo.h"

// The short sounds the follower asks for.
enum class CueSound { None, Bash, Slash, Tick, Tock };

// What the window shows and sounds for a newly entered row, in this order:
// the label text, the target sound, the metronome click.
struct Announcement {
    std::string label;                   // "measure-beat" of the row's whole beat
    CueSound target = CueSound::None;    // None, Bash or Slash; stop it before playing it
    CueSound metronome = CueSound::None; // None, Tick or Tock; play it without stopping it
};

namespace Follower {

// Puts an out-of-range playerPosLine on the last row (-1 for an empty list).
// True when it did so: the tick then ends without reading anything else.
bool Clamp(int64_t& playerPosLine, int64_t rowCount);

// Floor(beat * 100), also below beat 0; infinities saturate to the int64 range.
// The beat must not be NaN (Step checks).
int64_t PlayHundredth(double beat);

// The row that holds the play position h, searched from row `from` (which
// must be a valid row): forward to the last row whose key lies below h, or
// back to the last row whose key does not exceed h. Reads only the keys it
// steps over, through keyAt(int64_t row) -> int64_t, and allocates nothing.
template <class KeyAt>
int64_t FindRow(int64_t from, int64_t rowCount, int64_t h, const KeyAt& keyAt)
{
    int64_t i = from;
    if (h >= static_cast<int64_t>(keyAt(i))) {
        while (i < rowCount - 1 && static_cast<int64_t>(keyAt(i + 1)) < h)
            ++i;
    } else {
        while (i > 0 && h < static_cast<int64_t>(keyAt(i)))
            --i;
    }
    return i;
}

// One tick: clamp, turn the play position into hundredths of a beat through the
// tempo map, search from playerPosLine. Returns true when playerPosLine moved to
// another row, which the caller then announces. Without a tempo map, or when
// the map gives no number for the position, the row stays where it is.
template <class KeyAt>
bool Step(int64_t& playerPosLine, int64_t rowCount, const KeyAt& keyAt, const Tempo* tempo, double positionSeconds)
{
    if (Clamp(playerPosLine, rowCount) || tempo == nullptr)
        return false;
    const double beat = tempo->BeatForTime(positionSeconds);
    if (std::isnan(beat))
        return false;
    const int64_t row = FindRow(playerPosLine, rowCount, PlayHundredth(beat), keyAt);
    if (row == playerPosLine)
        return false;
    playerPosLine = row;
    return true;
}

// "measure-beat" of the whole beat of a row key: 0 -> "1-1", 433 -> "2-1", 1175 -> "3-4".
std::string LabelText(int64_t key);

// The target sound of a row: Bash when it holds a Bash for the levels, else
// Slash when it holds a Slice for them, else none (also for no LineArray).
CueSound TargetSound(const LineArray* row, const std::string& levels);

// The metronome click of a row: Tick on a measure's first beat, Tock on its
// other whole beats, none on a subdivision row.
CueSound MetronomeSound(int64_t key);

// Everything to show and sound for the row with this key and LineArray (null
// when the row has none), given the current level string and the states of
// "Play Target Sounds" and "Play Metronome".
Announcement Announce(int64_t key, const LineArray* row, const std::string& levels, bool targetSounds,
                      bool metronome);

}  // namespace Follower

// The player's position as the follower should see it. Some audio back ends
// report the position in steps (tens of ms) or let it stand still for a while
// during playback and then jump; fed every tick, this turns such readings into
// a position that advances at real-time rate.
//
//  - Paused or stopped: the raw position, unchanged (seeks show at once).
//  - Playing, before the raw position has moved since playback started: the raw
//    position. Some back ends start the audio late; running ahead here would
//    sound rows early and then jump back.
//  - Playing, raw position standing still: the last fresh reading plus the
//    clock time since, for at most kMaxExtrapolation seconds.
//  - Playing, fresh reading more than kSnapTolerance away from the smooth
//    position (a seek, or a back end that fell behind): the raw position.
//  - Playing, fresh reading within the tolerance: the smooth position goes on
//    from that reading but never steps back, so a row boundary is not
//    crossed twice.
class PositionSmoother {
public:
    static constexpr double kSnapTolerance = 0.030;     // seconds
    static constexpr double kMaxExtrapolation = 0.5;    // seconds past the last fresh reading

    // rawSeconds: the player's position; playing: whether it plays;
    // clockSeconds: a monotonic clock. Returns the position to use.
    double Update(double rawSeconds, bool playing, double clockSeconds);
    // Forgets the history: the next Update returns the raw position.
    void Reset();

private:
    bool mPlaying = false;   // the previous Update saw the player playing
    bool mMoving = false;    // the raw position has moved since playback started
    double mLastRaw = 0.0;   // the previous raw reading
    double mAnchorRaw = 0.0; // the last fresh raw reading while playing...
    double mAnchorClock = 0.0; // ...and the clock time it came at
    double mLastOut = 0.0;   // the previous result
};
