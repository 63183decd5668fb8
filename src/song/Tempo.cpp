/*
 * Converts between seconds and beat positions in two ways: a constant tempo computes either way
 * linearly from its BPM and offset, and a beat-time table interpolates between neighbouring
 * entries. The base Tempo returns 0, and its TimeForBeatWithin simply forwards to TimeForBeat. The
 * table's TimeForBeatWithin clamps the beat into the table first, so it never throws.
 */
#include "Tempo.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "Text.h"

std::string TooLongForTimeline(double beats)
{
    return "The song is too long for the timeline: " + Text::FromDouble(beats) + " beats.";
}

double Tempo::BeatForTime(double) const
{
    return 0.0;
}

double Tempo::TimeForBeat(double) const
{
    return 0.0;
}

double Tempo::TimeForBeatWithin(double beat) const
{
    return TimeForBeat(beat);
}

TempoBPM::TempoBPM(double bpm, double beatOffset)
    : BeatPerSec(bpm / 60.0), BeatOffset(beatOffset), BPM(bpm), SecPerBeat(60.0 / bpm)
{
}

double TempoBPM::BeatForTime(double seconds) const
{
    // At 120 BPM with an offset of 0.5 s, 1.5 s gives (1.5 - 0.5) * 2 = beat 2.
    return (seconds - BeatOffset) * BeatPerSec;
}

double TempoBPM::TimeForBeat(double beat) const
{
    return beat * SecPerBeat + BeatOffset;
}

TempoBeatTimes::TempoBeatTimes(std::vector<double> beatTimes) : BeatTimes(std::move(beatTimes)) {}

double TempoBeatTimes::TimeForBeat(double beat) const
{
    // A beat needs its own entry and, for a fraction, the next one; check
    // before reading anything (this also turns away NaN).
    const double last = static_cast<double>(BeatTimes.size()) - 1.0;
    if (BeatTimes.empty() || !(beat >= 0.0 && beat <= last))
        throw std::out_of_range("Beat " + Text::FromDouble(beat) + " lies outside the beat-time table (" +
                                (BeatTimes.empty() ? std::string("which is empty")
                                                   : "beats 0 to " + Text::FromDouble(last)) +
                                ")");
    // The check above keeps k within the table; f is 0 at the last beat, so that beat never reads
    // entry k + 1.
    const auto k = static_cast<size_t>(std::floor(beat));
    double r = BeatTimes[k];
    const double f = beat - static_cast<double>(k);
    // With times {1, 2, 4}, beat 1.25 gives k = 1, f = 0.25 and 2 + (4 - 2) * 0.25 = 2.5 s.
    if (f > 0)
        r = r + (BeatTimes[k + 1] - r) * f;
    return r;
}

double TempoBeatTimes::TimeForBeatWithin(double beat) const
{
    if (BeatTimes.empty())
        return 0.0;
    const double last = static_cast<double>(BeatTimes.size()) - 1.0;
    if (!(beat >= 0.0))
        beat = 0.0;  // also NaN
    return TimeForBeat(beat > last ? last : beat);
}

double TempoBeatTimes::BeatForTime(double seconds) const
{
    if (BeatTimes.empty())
        return -1.0;
    const int64_t last = static_cast<int64_t>(BeatTimes.size()) - 1;
    const auto T = [this](int64_t k) { return BeatTimes[static_cast<size_t>(k)]; };
    // The search narrows to the smallest hi whose time is at or after seconds, with last as the
    // fallback.
    int64_t lo = -1;
    int64_t hi = last;
    while (hi - lo > 1) {
        const int64_t mid = (lo + hi) / 2;
        if (seconds <= T(mid))
            hi = mid;
        else
            lo = mid;
    }
    // A time at or before the first entry is extrapolated along the first interval, which can give
    // a negative beat.
    if (hi == 0)
        return last == 0 ? 0.0 : (seconds - T(0)) / (T(1) - T(0));
    if (hi == last && seconds > T(last))
        return static_cast<double>(last);
    // With times {1, 2, 4}, 3 s ends at hi = 2, giving 1 + (3 - 2) / (4 - 2) = beat 1.5.
    return static_cast<double>(hi - 1) + (seconds - T(hi - 1)) / (T(hi) - T(hi - 1));
}
