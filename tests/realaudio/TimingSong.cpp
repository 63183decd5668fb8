/*
 * Builds the timing test's song and writes it to disk. Short lays out the beats, the length and
 * the alternating targets, and ExpectedCues merges those targets with a metronome row on every
 * whole beat. SongFrames, MetaFileText and BeatFileText turn the same Layout into audio and text,
 * and WriteSong joins them behind a WaveHeader. Everything rests on kRate and kBpm, so one Layout
 * gives matching audio, beat data and expected cues.
 */
#include "TimingSong.h"

#include "WaveHeader.h"

#include <cmath>
#include <fstream>
#include <numbers>

namespace TimingSong {

namespace {

// At kRate 44100 a click lasts 2205 frames and decays with a time constant of 441 frames.
constexpr double kClickSeconds = 0.050;
constexpr double kClickDecaySeconds = 0.010;
constexpr double kClickAmplitude = 0.5;

bool WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // False when the file could not be opened or the write failed.
    return static_cast<bool>(file);
}

}  // namespace

const char* CueName(Cue cue)
{
    switch (cue) {
    case Cue::Tick: return "Tick";
    case Cue::Tock: return "Tock";
    case Cue::Bash: return "Bash";
    case Cue::Slash: return "Slash";
    case Cue::None: break;
    }
    return "-";
}

Layout Short(int beats)
{
    Layout layout;
    layout.beats = beats;
    // The last beat is the last whole beat of the timeline, with its click whole.
    layout.seconds = (beats - 1) * 60.0 / kBpm + 0.45;
    layout.targets.push_back({1, Cue::Bash});
    bool bash = false;
    // beat is 0-based and odd, so targets fall after 1-2, 1-4, 2-2 and so on: half beats 3, 7, 11,
    // starting with Slash. For 62 beats the last is half beat 119, after beat 59.
    for (int beat = 1; beat + 1 < beats; beat += 2) {
        layout.targets.push_back({2 * beat + 1, bash ? Cue::Bash : Cue::Slash});
        bash = !bash;
    }
    return layout;
}

Layout Standard()
{
    return Short(62);
}

std::string RowLabel(int halfBeat)
{
    const int beat = halfBeat / 2;
    return std::to_string(beat / 4 + 1) + "-" + std::to_string(beat % 4 + 1) + (halfBeat % 2 ? "+" : "");
}

double ClickFrequency(int beat)
{
    return 400.0 + 60.0 * beat;
}

std::vector<float> Click(int beat)
{
    const int n = static_cast<int>(kClickSeconds * kRate);
    const int fade = kRate / 200;  // 5 ms, so that the click stops without a click of its own
    const double w = 2 * std::numbers::pi * ClickFrequency(beat) / kRate;
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        double v = kClickAmplitude * std::exp(-i / (kClickDecaySeconds * kRate)) * std::cos(w * i);
        // Over the last 220 frames the sample is scaled linearly from 1 down to 1/220.
        if (i >= n - fade)
            v *= static_cast<double>(n - i) / fade;
        out[static_cast<size_t>(i)] = static_cast<float>(v);
    }
    return out;
}

std::vector<Row> ExpectedCues(const Layout& layout)
{
    std::vector<Row> rows;
    size_t t = 0;
    for (int h = 0; h < 2 * layout.beats; ++h) {
        if (h % 2 == 0)
            rows.push_back({h, (h / 2) % 4 == 0 ? Cue::Tick : Cue::Tock});
        // Needs targets ascending and below 2 * beats, since the cursor t only moves forward.
        for (; t < layout.targets.size() && layout.targets[t].halfBeat == h; ++t)
            rows.push_back(layout.targets[t]);
    }
    return rows;
}

std::string MetaFileText()
{
    return "title: Timing\nbpm: " + std::to_string(kBpm) + "\nbeatOffset: 0\n";
}

std::string BeatFileText(const Layout& layout)
{
    std::string text = "Measure,Beat,Levels,Event Type,Position,Rotation,Details,Comment\n";
    for (const Row& row : layout.targets) {
        const int beat = row.halfBeat / 2;
        // Half beat 3 becomes measure 1, beat 2.5; a Slash is written as Slice.
        text += std::to_string(beat / 4 + 1) + "," + std::to_string(beat % 4 + 1) + (row.halfBeat % 2 ? ".5" : "");
        text += row.cue == Cue::Bash ? ",1234,Bash,8,0,,\n" : ",1234,Slice,3,90,,\n";
    }
    return text;
}

std::vector<int16_t> SongFrames(const Layout& layout)
{
    const size_t frames = static_cast<size_t>(layout.seconds * kRate);
    // Zeroed, so the right channel stays silent; for Standard this is 1364895 frames.
    std::vector<int16_t> out(2 * frames, 0);
    for (int beat = 0; beat < layout.beats; ++beat) {
        const std::vector<float> click = Click(beat);
        const size_t start = static_cast<size_t>(beat) * kFramesPerBeat;
        // Any part of a click that would run past the song's end is dropped.
        for (size_t i = 0; i < click.size() && start + i < frames; ++i)
            out[2 * (start + i)] = static_cast<int16_t>(std::lrint(click[i] * 32767.0f));
    }
    return out;
}

std::filesystem::path WriteSong(const std::filesystem::path& folder, const std::string& base, const Layout& layout)
{
    const std::vector<int16_t> frames = SongFrames(layout);
    // Two bytes per 16-bit sample, with both channels counted.
    const uint32_t dataBytes = static_cast<uint32_t>(frames.size() * 2);
    std::string wav = WaveHeader::Make(WaveHeader::IntegerPcm, 2, kRate, 16, dataBytes);
    for (int16_t s : frames)
        WaveHeader::PutLittleEndian(wav, static_cast<uint16_t>(s), 2);

    const std::filesystem::path audio = folder / (base + ".wav");
    // The files are written in order and writing stops at the first failure, so files already
    // written stay on disk.
    if (!WriteFile(audio, wav) || !WriteFile(folder / (base + "-meta.txt"), MetaFileText())
        || !WriteFile(folder / (base + "-beatdata.csv"), BeatFileText(layout)))
        return {};
    return audio;
}

}  // namespace TimingSong
