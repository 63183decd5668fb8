// A rebuild of the timeline of a 20-minute song at 200 BPM: 4,000 whole beats,
// 2,000 of them with lines on a subdivision. Target: well under 2 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>

#include "TimelinePlan.h"

namespace {

// Builds `keys` line arrays spread evenly over `beats` whole beats, each filed under a key in
// hundredths of a beat.
std::map<int64_t, LineArray> songWithLines(int64_t beats, int64_t keys)
{
    static const int64_t offsets[] = {0, 25, 33, 50, 66, 75};
    std::map<int64_t, LineArray> lines;
    for (int64_t i = 0; i < keys; ++i) {
        // Keys are hundredths of a beat; with 4000 beats and 2000 keys, i=3 gives
        // (3*4000/2000)*100 + offsets[3] = 600 + 50 = 650.
        const int64_t key = (i * beats / keys) * 100 + offsets[i % 6];
        // try_emplace builds the LineArray from its key only when that key is absent.
        LineArray& array = lines.try_emplace(key, key).first->second;
        // The position cycles through 1 to 12.
        array.SetForPositionAndLevels(1 + i % 12, "1234", "Bash", 0);
    }
    return lines;
}

void BM_PlanRows(benchmark::State& state)
{
    std::map<int64_t, LineArray> lines = songWithLines(4000, 2000);
    for (auto _ : state) {
        auto rows = TimelinePlan::PlanRows(4000.7, lines);
        benchmark::DoNotOptimize(rows.data());
    }
    // The row count is taken after the timed loop, so this extra call is not measured.
    state.counters["rows"] = static_cast<double>(TimelinePlan::PlanRows(4000.7, lines).size());
}
BENCHMARK(BM_PlanRows)->Unit(benchmark::kMillisecond);

void BM_EnsureSublines(benchmark::State& state)
{
    std::map<int64_t, LineArray> lines = songWithLines(4000, 2000);
    std::vector<int64_t> keys;
    for (const PlannedRow& row : TimelinePlan::PlanRows(4000.7, lines))
        keys.push_back(row.key);
    // The row lookup runs once, outside the timed loop, so only the planning is measured.
    const int64_t row = TimelinePlan::RowForBeat100(keys, 399900);
    for (auto _ : state) {
        auto edits = TimelinePlan::PlanEnsureSublines(keys, row, {399933, 399966}, lines);
        benchmark::DoNotOptimize(edits.data());
    }
}
BENCHMARK(BM_EnsureSublines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
