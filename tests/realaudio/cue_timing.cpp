// Judges a recording of the timing song (see CueTiming.h) and prints what it
// heard, row by row, with the verdict.
//
// Usage: cue_timing <recording.f32> <sound folder> [<report file> [<WAV file>]]
// The recording is raw interleaved 32-bit float stereo at 44.1 kHz; the sound
// folder holds Tick.wav, Tock.wav, Bash.wav and Slash.wav. The report goes to
// the standard output and, when named, to the report file; the WAV file, when
// named, receives the recording for listening. Exit status: 0 passed, 1
// failed, 3 failed on timing or missing sounds only, 2 unreadable input.
#include <cstdint>
#include <cstdio>
#include <fstream>

#include "CueTiming.h"
#include "WaveHeader.h"

namespace {

bool WriteFloatWav(const char* path, const CueTiming::Recording& r)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const uint32_t dataBytes = static_cast<uint32_t>(r.left.size() * 8);
    const std::string header = WaveHeader::Make(WaveHeader::Float, 2, TimingSong::kRate, 32, dataBytes);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    for (size_t i = 0; i < r.left.size(); ++i) {
        out.write(reinterpret_cast<const char*>(&r.left[i]), 4);
        out.write(reinterpret_cast<const char*>(&r.right[i]), 4);
    }
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: cue_timing <recording.f32> <sound folder> [<report file> [<WAV file>]]\n");
        return 2;
    }
    const std::optional<CueTiming::Recording> recording = CueTiming::ReadRawStereo(argv[1]);
    if (!recording || recording->left.empty()) {
        std::fprintf(stderr, "cue_timing: no recording in %s\n", argv[1]);
        return 2;
    }
    const std::optional<CueTiming::Sounds> sounds = CueTiming::ReadSounds(argv[2]);
    if (!sounds) {
        std::fprintf(stderr, "cue_timing: the four cue sounds are not all in %s\n", argv[2]);
        return 2;
    }
    if (argc > 4 && !WriteFloatWav(argv[4], *recording))
        std::fprintf(stderr, "cue_timing: cannot write %s\n", argv[4]);
    const CueTiming::Verdict verdict = CueTiming::Judge(*recording, *sounds, TimingSong::Standard());
    std::fputs(verdict.report.c_str(), stdout);
    if (argc > 3)
        std::ofstream(argv[3]) << verdict.report;
    if (verdict.passed)
        return 0;
    return verdict.timingOrMissesOnly ? 3 : 1;
}
