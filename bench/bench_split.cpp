// Splitting long beat-file lines with quotes: the time must grow in step with
// the line's length (2 MB in under 2.5 times the time of 1 MB), and a 1 MB
// line must split in under 20 ms.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <string>

#include "BeatLine.h"
#include "StringUtils.h"

namespace {

enum Kind { CommasThenALoneQuote, DoubledQuotes };

// About `bytes` long: "1" then ",a" over and over and a lone quote at the end
// (every field but the last lies before the only quote), or "1" then "\"\""
// over and over (one long field of quotes).
std::string Line(Kind kind, int64_t bytes)
{
    std::string line = "1";
    line.reserve(static_cast<size_t>(bytes) + 2);
    const char* piece = kind == CommasThenALoneQuote ? ",a" : "\"\"";
    while (static_cast<int64_t>(line.size()) + 2 <= bytes)
        line += piece;
    if (kind == CommasThenALoneQuote)
        line += '"';
    return line;
}

// Both kinds of line at 1 and 2 MB.
void EveryLine(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"kind", "bytes"});
    for (const Kind kind : {CommasThenALoneQuote, DoubledQuotes})
        for (const int64_t bytes : {int64_t{1} << 20, int64_t{2} << 20})
            b->Args({kind, bytes});
}

void BM_SplitQuoted(benchmark::State& state)
{
    const std::string line = Line(static_cast<Kind>(state.range(0)), state.range(1));
    size_t fields = 0;
    for (auto _ : state) {
        std::vector<std::string> split = StringUtils::SplitQuoted(line, ",", true);
        fields = split.size();
        benchmark::DoNotOptimize(split);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
    state.counters["fields"] = static_cast<double>(fields);
}
BENCHMARK(BM_SplitQuoted)->Apply(EveryLine)->Unit(benchmark::kMillisecond);

// The same lines read as beat lines, which keep only their first eight fields.
void BM_LoadBeatLine(benchmark::State& state)
{
    const std::string line = Line(static_cast<Kind>(state.range(0)), state.range(1));
    for (auto _ : state) {
        BeatLine beatLine;
        beatLine.Load(line);
        benchmark::DoNotOptimize(beatLine);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_LoadBeatLine)->Apply(EveryLine)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // glibc hands out blocks of 32 MB and more (the fields of a 2 MB line)
    // as fresh pages on every call but reuses its heap for smaller ones (the
    // fields of a 1 MB line), which would compare page faults instead of
    // splitting. One regime for every size: a heap that is kept.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
