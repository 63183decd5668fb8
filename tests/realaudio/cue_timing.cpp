// Judges a recording of the timing song (see CueTiming.h) and prints what it
// heard, row by row, with the verdict.
//
// Usage: cue_timing [--play-frame=N] [--start-only] [--pipewire] <recording.f32> <sound folder> [<report file> [<WAV file>]]
// The recording is raw interleaved 32-bit float stereo at 44.1 kHz; the sound
// folder holds Tick.wav, Tock.wav, Bash.wav and Slash.wav. The report goes to
// the standard output and, when named, to the report file; the WAV file, when
// named, receives the recording for listening. Exit status: 0 passed, 1
// failed, 3 failed on timing or missing sounds only, 2 unreadable input.
// --play-frame gives the recording's frame at which Play was pressed: the
// song must then be heard at once. --start-only judges only that, and that the
// song was heard to its end: the cues are reported but not judged, for a
// sound server that moves the song's own audio (see real_audio.sh).
// --pipewire holds the start to the bound for PipeWire (see CueTiming.h).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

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
    std::optional<int64_t> playFrame;
    bool startOnly = false;
    double startBound = CueTiming::kStartBoundMs;
    for (; argc > 1 && std::string_view(argv[1]).starts_with("--"); ++argv, --argc) {
        const std::string_view option = argv[1];
        if (option.starts_with("--play-frame="))
            playFrame = std::stoll(std::string(option.substr(std::string_view("--play-frame=").size())));
        else if (option == "--start-only")
            startOnly = true;
        else if (option == "--pipewire")
            startBound = CueTiming::kStartBoundOnPipeWireMs;
        else {
            std::fprintf(stderr, "cue_timing: unknown option %s\n", argv[1]);
            return 2;
        }
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: cue_timing [--play-frame=N] [--start-only] [--pipewire] <recording.f32> <sound folder> [<report file> [<WAV file>]]\n");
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
    const CueTiming::Verdict verdict = CueTiming::Judge(*recording, *sounds, TimingSong::Standard(), playFrame, startBound);
    std::string report = verdict.report;
    if (startOnly) {
        const bool passed = verdict.startedAtOnce && verdict.heardToEnd;
        report += std::string("\nOnly the start and the song's end are judged here: ") + (passed ? "PASS" : "FAIL") + "\n";
        std::fputs(report.c_str(), stdout);
        if (argc > 3)
            std::ofstream(argv[3]) << report;
        return passed ? 0 : 3;
    }
    std::fputs(report.c_str(), stdout);
    if (argc > 3)
        std::ofstream(argv[3]) << report;
    if (verdict.passed)
        return 0;
    return verdict.timingOrMissesOnly ? 3 : 1;
}
