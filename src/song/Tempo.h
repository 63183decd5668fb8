#pragma once
// The song's map between time in seconds and beat positions (beat 0 = first beat).
#include <cstdint>
#include <string>
#include <vector>

// The most beats a song's timeline shows. A song at 200 BPM reaches it after
// more than eight hours, and at that length the timeline's rows (two or more a
// beat) still build in well under a second and take some tens of MB; a wild
// tempo or beat-time table would otherwise plan gigabytes of rows.
inline constexpr int64_t MaxTimelineBeats = 100000;
// The message that refuses a song of the given length in beats.
std::string TooLongForTimeline(double beats);

class Tempo {
public:
    virtual ~Tempo() = default;
    // Both return 0.0 here; only the derived maps are ever created.
    virtual double BeatForTime(double seconds) const;
    // May throw std::out_of_range for a beat the map does not cover.
    virtual double TimeForBeat(double beat) const;
    // TimeForBeat of the nearest beat that the map covers: a row beyond a
    // beat-time table moves the player to the table's end instead of failing.
    virtual double TimeForBeatWithin(double beat) const;

protected:
    Tempo() = default;
};

// A constant tempo: beat 0 at beatOffset seconds.
class TempoBPM : public Tempo {
public:
    TempoBPM(double bpm, double beatOffset);
    double BeatForTime(double seconds) const override;
    double TimeForBeat(double beat) const override;

    double BeatPerSec;

private:
    double BeatOffset;
    double BPM;
    double SecPerBeat;
};

// A table of beat times: element k is the time in seconds of beat k.
class TempoBeatTimes : public Tempo {
public:
    explicit TempoBeatTimes(std::vector<double> beatTimes);
    // Never throws and allocates nothing; -1 for an empty table.
    double BeatForTime(double seconds) const override;
    // Throws std::out_of_range below beat 0, past the last entry, or on an empty table.
    double TimeForBeat(double beat) const override;
    // 0 for an empty table.
    double TimeForBeatWithin(double beat) const override;

private:
    std::vector<double> BeatTimes;
};
