#pragma once
// The play-position follower of an editor window, without widgets: which
// timeline row the play position is in, what to show and sound when that row
// changes, and which rows' cues to schedule ahead while the song plays. The
// window's 10 ms timer drives it:
//
//     const PlayPosition pos = smoother.Update(rawSeconds, isPlaying, clock);
//     if (cues.Follow(pos, tempo, clock)) ... cancel the cues handed over but not yet heard
//     if (Follower::Step(playerPosLine, rowCount, keyAt, &tempo, pos.seconds)) {
//         ... set the label; while not playing, sound the row at once (Announce)
//     }
//     if (pos.trusted)
//         cues.Schedule(playerPosLine, rowCount, keyAt, tempo, pos.seconds, clock, handOver);
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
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

// One reading of the play position, as the follower should use it.
struct PlayPosition {
    double seconds = 0.0;  // the position to follow
    bool playing = false;
    // Playing, and the player's reading has moved since playback started or
    // since the last seek: the position runs on the clock and is good enough
    // to schedule cues by. Some back ends start the audio more than a second
    // after Play, with the reading standing still until then.
    bool trusted = false;
    // The reading jumped: the author (or the back end) moved the player.
    bool seeked = false;
    // Playback ended at this reading (paused or stopped).
    bool paused = false;
};

// Turns the player's readings into a position that advances at real-time
// rate. Back ends report the position in steps (tens of ms), a little stale,
// or stand still for a while and then jump; fed every tick, this gives a
// position that, while playing, never steps back except on a seek and never
// runs far ahead of what the player has reported.
//
//  - Not playing: the reading as it is, except that the few ms the position
//    had run ahead of the reading when playback paused are kept, so pausing
//    does not step back. Any other change of the reading is a seek.
//  - Playing, the reading not yet moving: as when not playing.
//  - Playing and moving: the clock plus the largest (least stale) offset
//    between reading and clock among the last few fresh readings, never
//    behind the previous result. It stops advancing kStallAfter seconds after
//    the last fresh reading, so a stalled player does not run ahead.
//  - A reading more than kSeekTolerance behind the previous one, or ahead of
//    where the clock says it should be, is a seek: the result jumps to it.
//    A reading that falls behind the clock by more than that (the player
//    stalled) restarts the offsets, and the result holds until it catches up.
class PositionSmoother {
public:
    static constexpr double kSeekTolerance = 0.050;  // seconds
    static constexpr double kStallAfter = 0.060;     // seconds without a fresh reading
    static constexpr int kOffsetReadings = 8;

    // rawSeconds: the player's position; playing: whether it plays;
    // clockSeconds: a monotonic clock.
    PlayPosition Update(double rawSeconds, bool playing, double clockSeconds);
    // Forgets the history: the next Update starts as after a new song.
    void Reset();

private:
    void RestartOffsets(double rawSeconds, double clockSeconds);
    double Offset() const;

    bool mPlaying = false;     // the previous Update saw the player playing
    bool mMoving = false;      // the reading has moved since playback started or the last seek
    double mLastRaw = 0.0;     // the previous reading
    double mLastOut = 0.0;     // the previous result
    double mFreshClock = 0.0;  // when the last fresh reading came while moving
    double mOffsets[kOffsetReadings] = {};  // reading minus clock, the last few fresh readings
    int mOffsetCount = 0;
    int mOffsetNext = 0;
};

// Which rows' cues to hand to the cue output, and when they must be heard,
// so that a click sounds when the song's own beat does. Each tick while the
// position is trusted, rows whose start lies within kLookahead ahead of the
// position are handed over once, with the clock time at which the song will
// reach them. Works on beat keys, so a rebuilt list does not repeat a row.
class CueScheduler {
public:
    // A cue must reach the output before the frame it starts at is handed to
    // the device, which is up to the output's buffer (about 100 ms) ahead of
    // what is heard; on top of that one 10 ms tick and a timer that comes
    // up to 60 ms late on a busy machine.
    static constexpr double kLookahead = 0.250;
    // Playback that starts this little after a row's start still cues it:
    // playing from the top clicks 1-1, and playing from a selected row
    // (10 ms into it) clicks that row.
    static constexpr double kOnRowStart = 0.020;
    // A row found already passed by more than this (the position jumped over
    // it) stays silent: a click well after its beat is worse than none.
    static constexpr double kMaxLate = 0.060;

    // Follows a reading of the smoother: a seek starts cueing afresh at the
    // new position, a pause forgets the rows after the position, whose cues
    // the caller cancels. True when cues handed over may still be waiting to
    // be heard and must be cancelled.
    bool Follow(const PlayPosition& position, const Tempo& tempo, double clockSeconds);

    // One trusted tick at position p (seconds) and clock time `clock`: calls
    // onRow(row, hearAtSeconds) for each row from playRow on whose start lies
    // before p + kLookahead and has not been handed over in this run.
    // hearAtSeconds lies in the past for a row that is already late.
    template <class KeyAt, class OnRow>
    void Schedule(int64_t playRow, int64_t rowCount, const KeyAt& keyAt, const Tempo& tempo, double p, double clock,
                  const OnRow& onRow)
    {
        const double horizon = tempo.BeatForTime(p + kLookahead) * 100.0;
        if (std::isnan(horizon))
            return;
        for (int64_t i = std::max<int64_t>(playRow, 0); i < rowCount; ++i) {
            const int64_t key = static_cast<int64_t>(keyAt(i));
            if (key < mNextKey)
                continue;
            if (static_cast<double>(key) > horizon)
                break;
            mNextKey = key + 1;
            const double t = tempo.TimeForBeatWithin(static_cast<double>(key) / 100.0);
            if (p - t > kMaxLate)
                continue;
            const double hearAt = clock + (t - p);
            mLastHearAt = std::max(mLastHearAt, hearAt);
            onRow(i, hearAt);
        }
    }

    // The smallest beat key not handed over yet.
    int64_t NextKey() const { return mNextKey; }

private:
    int64_t mNextKey = std::numeric_limits<int64_t>::min();
    double mLastHearAt = -std::numeric_limits<double>::infinity();
};
