// Mixing one 10 ms period of the cue stream (441 stereo frames at 44.1 kHz)
// with all four voices sounding at once, as the output's thread does it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "CueMixer.h"

namespace {

constexpr int kRate = 44100;
constexpr int kPeriod = kRate / 100;

void MixOnePeriodFourVoices(benchmark::State& state)
{
    CueMixer mixer(4, 2);
    for (int v = 0; v < 4; ++v) {
        std::vector<float> clip(kRate / 10);  // 100 ms, as long as the longest cue
        for (size_t i = 0; i < clip.size(); ++i)
            clip[i] = static_cast<float>(((i * (v + 3)) % 200) / 100.0 - 1.0) * 0.4f;
        mixer.SetClip(v, std::move(clip));
    }
    std::vector<int16_t> out(static_cast<size_t>(kPeriod) * 2);
    int periods = 0;
    for (auto _ : state) {
        // Every voice restarts before its sound ends, so all four always play,
        // and one of them restarts inside the period.
        if (periods++ % 8 == 0)
            for (int v = 0; v < 4; ++v)
                mixer.Start(v, mixer.Rendered() + v * 100);
        mixer.Mix(out.data(), kPeriod);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(MixOnePeriodFourVoices)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
