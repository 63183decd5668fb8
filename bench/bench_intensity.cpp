// The intensity graph's work for one paint: the sums per measure and the bars
// of a 20-minute song with 10,000 lines.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>

#include "IntensitySums.h"

namespace {

// 20 minutes at 120 bpm: 2400 beats, 600 measures; 10,000 lines spread over
// whole beats and subdivisions, for mixed levels, with a few comment lines.
std::map<int64_t, LineArray> song()
{
    std::map<int64_t, LineArray> lines;
    const int64_t subdivisions[] = {0, 25, 50, 75};
    const char* levels[] = {"1234", "234", "34", "4", "12"};
    const char* types[] = {"Slice", "Bash", "Throw"};
    for (int i = 0; i < 10000; ++i) {
        const int64_t key = (i / 4) % 2400 * 100 + subdivisions[i % 4];
        BeatLine line;
        line.SetBeatHundredth(key);
        line.Levels = levels[i % 5];
        line.EventType = i % 97 == 0 ? "<Comment Only>" : types[i % 3];
        line.Position = 1 + i % 12;
        lines.try_emplace(key, key).first->second.Append(line);
    }
    return lines;
}

void BM_IntensityPaintWork(benchmark::State& state)
{
    const std::map<int64_t, LineArray> lines = song();
    const TempoBPM tempo(120.0, 0.0);
    for (auto _ : state) {
        const int64_t n = Intensity::BarCount(&tempo, 1200.0);
        const auto bars = Intensity::Bars(Intensity::MeasureSums(lines, "13"), n, 305, 41);
        benchmark::DoNotOptimize(bars.data());
    }
}
BENCHMARK(BM_IntensityPaintWork)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
