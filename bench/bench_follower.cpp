// One tick of the play-position follower (position smoothing, tempo map, row
// search, and the announcement when the row changes) on a 20-minute song's rows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Follower.h"
#include "Tempo.h"

namespace {

// Rows of a 20-minute song at 120 bpm: whole beats and half beats.
std::vector<int64_t> songRows()
{
    std::vector<int64_t> keys;
    for (int64_t beat = 0; beat < 2400; ++beat) {
        keys.push_back(beat * 100);
        keys.push_back(beat * 100 + 50);
    }
    return keys;
}

LineArray bashRow(int64_t key)
{
    LineArray row(key);
    row.SetForPositionAndLevels(3, "1234", "Slice", 90);
    row.SetForPositionAndLevels(6, "1234", "Bash", 0);
    return row;
}

void BM_TickWithoutRowChange(benchmark::State& state)
{
    const std::vector<int64_t> keys = songRows();
    const TempoBPM tempo(120.0, 0.0);
    const auto keyAt = [&keys](int64_t row) { return keys[static_cast<size_t>(row)]; };
    PositionSmoother smoother;
    int64_t line = 2001;        // key 100050: beat 1000.5
    double clock = 0.0;
    for (auto _ : state) {
        const double position = smoother.Update(500.26, true, clock).seconds;
        const bool changed = Follower::Step(line, static_cast<int64_t>(keys.size()), keyAt, &tempo, position);
        benchmark::DoNotOptimize(changed);
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(BM_TickWithoutRowChange);

// A playing tick as the window runs it: the smoother on a moving reading, the
// row search, and the cue scheduler looking ahead, which hands a row over
// every 25 ticks (half-beat rows at 120 bpm, 10 ms ticks).
void BM_PlayingTickWithCueScheduling(benchmark::State& state)
{
    const std::vector<int64_t> keys = songRows();
    const TempoBPM tempo(120.0, 0.0);
    const auto keyAt = [&keys](int64_t row) { return keys[static_cast<size_t>(row)]; };
    const int64_t rowCount = static_cast<int64_t>(keys.size());
    PositionSmoother smoother;
    CueScheduler cues;
    int64_t line = 2000;
    double clock = 1000.0;
    double raw = 500.0;
    int handed = 0;
    for (auto _ : state) {
        clock += 0.010;
        raw += 0.010;
        if (raw > 1100.0) {  // near the end of the rows: seek back
            raw = 500.0;
        }
        const PlayPosition pos = smoother.Update(raw, true, clock);
        if (cues.Follow(pos, tempo, clock))
            benchmark::DoNotOptimize(handed);
        Follower::Step(line, rowCount, keyAt, &tempo, pos.seconds);
        if (pos.trusted)
            cues.Schedule(line, rowCount, keyAt, tempo, pos.seconds, clock, [&](int64_t, double) { ++handed; });
        benchmark::DoNotOptimize(line);
    }
    state.counters["handed"] = handed;
}
BENCHMARK(BM_PlayingTickWithCueScheduling);

void BM_TickWithRowChange(benchmark::State& state)
{
    const std::vector<int64_t> keys = songRows();
    const TempoBPM tempo(120.0, 0.0);
    const LineArray row = bashRow(100000);
    const auto keyAt = [&keys](int64_t r) { return keys[static_cast<size_t>(r)]; };
    PositionSmoother smoother;
    int64_t line = 2000;
    double clock = 0.0;
    // Alternate between two neighbouring rows (key 100000 and 100050, whole
    // beat 1000): every tick moves one row and announces it with both cues on.
    const double positions[2] = {500.26, 500.01};
    int which = 0;
    for (auto _ : state) {
        const double position = smoother.Update(positions[which], false, clock).seconds;
        which ^= 1;
        if (Follower::Step(line, static_cast<int64_t>(keys.size()), keyAt, &tempo, position)) {
            Announcement a = Follower::Announce(keyAt(line), &row, "1234", true, true);
            benchmark::DoNotOptimize(a);
        }
    }
}
BENCHMARK(BM_TickWithRowChange);

}  // namespace

BENCHMARK_MAIN();
