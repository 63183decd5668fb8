// Beat file throughput and the song model's memory, on a generated song of
// 100,000 lines (about the largest a song gets, with room to spare).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <malloc.h>
#include <string>
#include <unistd.h>

#include "BeatFile.h"
#include "PeakHeap.h"
#include "SongFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr int LineCount = 100000;

// Lines as an author writes them: four subdivisions per beat, two targets at
// most keys, all event types, an occasional comment and quoted details.
std::string GenerateBeatText()
{
    static const char* const levels[] = {"1234", "234", "34", "4", "1", "12", "123"};
    static const char* const types[] = {"Slice", "Bash", "Slice", "Throw"};
    static const char* const beats[] = {"1", "1.25", "1.5", "1.75", "2", "2.5", "3", "3.33", "3.66", "4", "4.5"};
    std::string text = std::string(BeatFileHeader) + "\n";
    text.reserve(LineCount * 40);
    unsigned seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    int measure = 1;
    int beat = 0;
    for (int n = 0; n < LineCount; ++n) {
        if (n % 2 == 0 && ++beat == 11) {
            beat = 0;
            ++measure;
        }
        const unsigned type = next() % 4;
        const unsigned position = type == 3 ? 13 + next() % 3 : 1 + next() % 12;
        text += std::to_string(measure) + "," + beats[beat] + "," + levels[next() % 7] + "," + types[type] + "," +
                std::to_string(position) + "," + std::to_string(type == 0 || type == 2 ? 45 * (next() % 8) : 0) +
                ",";
        if (n % 97 == 0)
            text += "\"hold, long\"";
        text += ",";
        if (n % 20 == 0)
            text += "Chorus " + std::to_string(n / 20);
        text += "\n";
    }
    return text;
}

struct Fixture {
    fs::path folder;
    fs::path readFile;
    fs::path writeFile;
    std::string text;

    Fixture()
    {
        folder = fs::temp_directory_path() / ("korvane-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        readFile = folder / "bench-beatdata.csv";
        writeFile = folder / "bench-out-beatdata.csv";
        text = GenerateBeatText();
        WriteFileAtomically(readFile, text);
    }
    ~Fixture()
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

Fixture& Data()
{
    static Fixture fixture;
    return fixture;
}

// Reading into a heap that the last closed song left behind (as when a window
// opens after another closed) and into fresh memory from the system (as for
// the first song of the run, which also pays for the page faults).
void ReadBeatFileLoop(benchmark::State& state, bool freshMemory)
{
    Fixture& data = Data();
    for (auto _ : state) {
        SongLines lines = ReadBeatFile(data.readFile);
        benchmark::DoNotOptimize(lines);
        // Closing the window is not part of reading.
        state.PauseTiming();
        lines.clear();
        if (freshMemory)
            malloc_trim(0);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.text.size()));
    state.counters["lines"] = LineCount;
}
void BM_ReadBeatFile(benchmark::State& state)
{
    ReadBeatFileLoop(state, false);
}
void BM_ReadBeatFileFreshMemory(benchmark::State& state)
{
    ReadBeatFileLoop(state, true);
}
BENCHMARK(BM_ReadBeatFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadBeatFileFreshMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteBeatFile(benchmark::State& state)
{
    Fixture& data = Data();
    SongLines lines = ParseBeatText(data.text);
    const std::string written = BeatFileText(lines);
    for (auto _ : state)
        WriteBeatFile(data.writeFile, lines);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(written.size()));
}
// Real time: the wait for the disk (the flush before the rename) is part of a save.
BENCHMARK(BM_WriteBeatFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two halves without the disk, to see where the time goes.
void BM_ParseBeatText(benchmark::State& state)
{
    Fixture& data = Data();
    for (auto _ : state) {
        SongLines lines = ParseBeatText(data.text);
        benchmark::DoNotOptimize(lines);
        state.PauseTiming();
        lines.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.text.size()));
}
BENCHMARK(BM_ParseBeatText)->Unit(benchmark::kMillisecond);

void BM_BeatFileText(benchmark::State& state)
{
    Fixture& data = Data();
    SongLines lines = ParseBeatText(data.text);
    size_t size = 0;
    for (auto _ : state) {
        std::string text = BeatFileText(lines);
        size = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_BeatFileText)->Unit(benchmark::kMillisecond);

// The disk's share of a save: the same text written, flushed and renamed.
void BM_WriteFileAtomically(benchmark::State& state)
{
    Fixture& data = Data();
    for (auto _ : state)
        WriteFileAtomically(data.writeFile, data.text);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.text.size()));
}
BENCHMARK(BM_WriteFileAtomically)->Unit(benchmark::kMillisecond)->UseRealTime();

// 200,000 lines that alternate between two beats, as a hand-made or merged
// file may order them: each key's lines come in 100,000 runs of one line.
void BM_ParseAlternatingBeats(benchmark::State& state)
{
    std::string text = std::string(BeatFileHeader) + "\n";
    for (int n = 0; n < 200000; ++n)
        text += n % 2 == 0 ? "1,1,1234,Bash,1,0,,\n" : "1,2,1234,Slice,5,90,,\n";
    for (auto _ : state) {
        SongLines lines = ParseBeatText(text);
        benchmark::DoNotOptimize(lines);
        state.PauseTiming();
        lines.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseAlternatingBeats)->Unit(benchmark::kMillisecond);

// A save of 100,000 lines at one beat, every other one without levels: the
// save drops those and moves the beat's comment to its first line.
void BM_BeatFileTextOneBeat(benchmark::State& state)
{
    std::string text = std::string(BeatFileHeader) + "\n";
    for (int n = 0; n < 100000; ++n)
        text += n % 2 == 0 ? "1,1,1234,Bash,1,0,,\n" : "1,1,,Slice,5,90,,gone\n";
    size_t size = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SongLines lines = ParseBeatText(text);
        state.ResumeTiming();
        std::string written = BeatFileText(lines);
        size = written.size();
        benchmark::DoNotOptimize(written);
        state.PauseTiming();
        lines.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_BeatFileTextOneBeat)->Unit(benchmark::kMillisecond);

// A file of the given number of one-character lines after the header: the
// most lines for the fewest bytes. Its peak heap, and whether it was refused.
void ReadShortLines(benchmark::State& state, size_t lineCount)
{
    Fixture& data = Data();
    const fs::path file = data.folder / "short-lines-beatdata.csv";
    std::string text = std::string(BeatFileHeader) + "\n";
    text.reserve(text.size() + 2 * lineCount);
    for (size_t n = 0; n < lineCount; ++n)
        text += "1\n";
    WriteFileAtomically(file, text);
    text = {};
    size_t peak = 0;
    bool refused = false;
    for (auto _ : state) {
        refused = false;
        peak = PeakHeap::During([&] {
            try {
                SongLines lines = ReadBeatFile(file);
                benchmark::DoNotOptimize(lines);
            } catch (const SongFileError&) {
                refused = true;
            }
        });
    }
    fs::remove(file);
    state.counters["peak_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.counters["refused"] = refused ? 1 : 0;
}
// 5 million lines, 10 MB: must be refused within a second or read in under 200 MB.
void BM_ReadFiveMillionShortLines(benchmark::State& state)
{
    ReadShortLines(state, 5000000);
}
BENCHMARK(BM_ReadFiveMillionShortLines)->Unit(benchmark::kMillisecond)->UseRealTime();
// The most lines a song holds: must read in under 200 MB.
void BM_ReadMostShortLines(benchmark::State& state)
{
    ReadShortLines(state, MaxSongLines);
}
BENCHMARK(BM_ReadMostShortLines)->Unit(benchmark::kMillisecond)->UseRealTime();

// The heap the song model of 100,000 lines holds once loaded.
void BM_SongModelMemory(benchmark::State& state)
{
    Fixture& data = Data();
    long long modelBytes = 0;
    size_t keys = 0;
    for (auto _ : state) {
        SongLines lines;
        modelBytes = PeakHeap::Measure([&] { lines = ParseBeatText(data.text); }).held;
        keys = lines.size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["model_MB"] = static_cast<double>(modelBytes) / (1024.0 * 1024.0);
    state.counters["bytes_per_line"] = static_cast<double>(modelBytes) / LineCount;
    state.counters["keys"] = static_cast<double>(keys);
}
BENCHMARK(BM_SongModelMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
