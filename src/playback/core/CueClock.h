#pragma once
// The one clock that cue times are given on: the follower reads the player
// against it and the cue output turns its times into stream frames, so both
// must use the same source.
#include <chrono>

inline double CueClockSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
