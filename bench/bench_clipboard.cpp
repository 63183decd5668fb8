// Copy and paste of 10,000 rows (half of them holding two lines with free
// text). Target: each well under 20 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ClipboardText.h"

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

}  // namespace

BENCHMARK_MAIN();
