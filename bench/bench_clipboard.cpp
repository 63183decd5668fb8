// Copy and paste of 10,000 rows (half of them holding two lines with free
// text). Target: each well under 20 ms. And the memory of pasting hostile
// text: each paste in under 200 MB, or refused within a second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "BeatFile.h"
#include "ClipboardText.h"
#include "PeakHeap.h"

namespace {

constexpr int64_t kRows = 10000;

std::map<int64_t, LineArray> songWithLines()
{
    static const int64_t offsets[] = {0, 50};
    std::map<int64_t, LineArray> lines;
    for (int64_t i = 0; i < kRows; i += 2) {
        const int64_t key = (i / 2) * 100 + offsets[(i / 2) % 2];
        LineArray& array = lines.try_emplace(key, key).first->second;
        array.SetForPositionAndLevels(1 + i % 12, "1234", "Slice", 90);
        array.SetForPositionAndLevels(13, "34", "Throw", 0);
        array.Items.front().Comment = "verse, \"loud\"";
    }
    return lines;
}

// The rows of a list with a whole-beat and a half-beat row per beat.
std::vector<CopyRow> allRows(std::map<int64_t, LineArray>& lines)
{
    std::vector<CopyRow> rows;
    for (int64_t i = 0; i < kRows; ++i) {
        const int64_t key = (i / 2) * 100 + (i % 2) * 50;
        const auto held = lines.find(key);
        rows.push_back(CopyRow{key, held == lines.end() ? nullptr : &held->second});
    }
    return rows;
}

void BM_Copy(benchmark::State& state)
{
    std::map<int64_t, LineArray> lines = songWithLines();
    const std::vector<CopyRow> rows = allRows(lines);
    size_t size = 0;
    for (auto _ : state) {
        std::string text = ClipboardText::Copy(rows);
        size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);

// Pastes the text of every row of the song, its first line landing on target,
// into a fresh copy of the song each time (the copy is not timed).
void pasteAllRows(benchmark::State& state, int64_t target, const std::string& levels)
{
    std::map<int64_t, LineArray> source = songWithLines();
    const std::string text = ClipboardText::Copy(allRows(source));
    for (auto _ : state) {
        state.PauseTiming();
        std::map<int64_t, LineArray> lines = songWithLines();
        state.ResumeTiming();
        ClipboardText::ApplyPaste(ClipboardText::PlanPaste(text, target, levels), lines);
        benchmark::DoNotOptimize(lines.size());
    }
}

void BM_Paste(benchmark::State& state)
{
    pasteAllRows(state, 250000, "1");
}
BENCHMARK(BM_Paste)->Unit(benchmark::kMillisecond);

void BM_PasteOverItsOwnRange(benchmark::State& state)
{
    pasteAllRows(state, 0, "1234");
}
BENCHMARK(BM_PasteOverItsOwnRange)->Unit(benchmark::kMillisecond);

// Pastes text into an empty song; its peak heap, and whether it was refused.
void pasteText(benchmark::State& state, const std::string& text)
{
    size_t peak = 0;
    bool refused = false;
    for (auto _ : state) {
        std::map<int64_t, LineArray> lines;
        peak = PeakHeap::During([&] {
            const ClipboardText::PastePlan plan = ClipboardText::PlanPaste(text, 0, "1234");
            refused = plan.nothingToPaste;
            ClipboardText::ApplyPaste(plan, lines);
        });
        benchmark::DoNotOptimize(lines.size());
    }
    state.counters["peak_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.counters["refused"] = refused ? 1 : 0;
}

void BM_PasteQuotedFieldAndTenMegabytesOfCommas(benchmark::State& state)
{
    pasteText(state, "\"1\"" + std::string(10 << 20, ','));
}
BENCHMARK(BM_PasteQuotedFieldAndTenMegabytesOfCommas)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string shortLines(size_t count)
{
    std::string text;
    text.reserve(count * 11);
    for (size_t n = 0; n < count; ++n)
        text += "1,1,1,Bash\n";
    return text;
}

void BM_PasteMillionShortLines(benchmark::State& state)
{
    pasteText(state, shortLines(1000000));
}
BENCHMARK(BM_PasteMillionShortLines)->Unit(benchmark::kMillisecond)->UseRealTime();

// The most lines a song holds, all on one beat (the lists grow the most).
void BM_PasteMostShortLines(benchmark::State& state)
{
    pasteText(state, shortLines(MaxSongLines));
}
BENCHMARK(BM_PasteMostShortLines)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
