// Opening an MP3 without a length header: counting the frames of a 20-minute
// VBR stream, and the copy with the header put in.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "Mp3Frames.h"

namespace {

// 20 minutes of MPEG-1 Layer III at 44.1 kHz, stereo: 45,938 frames whose bit
// rate changes from frame to frame (128 to 320 kbit/s), behind an ID3v2 tag.
std::string Stream()
{
    static const int Rates[] = {128, 160, 192, 224, 256, 320};
    std::string bytes = "ID3\x04" + std::string(2, '\0') + std::string("\x00\x00\x08\x00", 4) + std::string(1024, 'x');
    const int frames = 20 * 60 * 44100 / 1152;
    for (int i = 0; i < frames; ++i) {
        const int index = i % 6;
        const uint32_t header = 0xFFFB0000u | (uint32_t(9 + index) << 12) | (i % 2 ? 1u << 9 : 0u);
        std::string frame(144 * Rates[index] * 1000 / 44100 + (i % 2), '\0');
        for (int b = 0; b < 4; ++b)
            frame[b] = static_cast<char>((header >> (8 * (3 - b))) & 0xFF);
        bytes += frame;
    }
    return bytes;
}

void BM_ScanTwentyMinutes(benchmark::State& state)
{
    const std::string bytes = Stream();
    for (auto _ : state) {
        const auto stream = ScanMp3(bytes);
        benchmark::DoNotOptimize(stream->frames);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ScanTwentyMinutes)->Unit(benchmark::kMillisecond);

void BM_CopyWithSeekHeader(benchmark::State& state)
{
    const std::string bytes = Stream();
    const auto stream = ScanMp3(bytes);
    for (auto _ : state) {
        const std::string copy = WithSeekHeader(bytes, *stream);
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyWithSeekHeader)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
