#include "IntensitySums.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Text.h"

namespace Intensity {

namespace {

// Cuts toward zero into the int64 range (NaN gives 0).
int64_t truncated(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (value >= limit)
        return std::numeric_limits<int64_t>::max();
    if (value <= -limit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

}  // namespace

int64_t BarCount(double songLengthBeats)
{
    // A song that ends before its first beat has no bar, not a negative count.
    return std::max<int64_t>(0, truncated(songLengthBeats) / 4);
}

int64_t BarCount(const Tempo* tempo, double durationSeconds)
{
    if (tempo == nullptr)
        return 0;
    return BarCount(tempo->BeatForTime(durationSeconds));
}

std::map<int64_t, double> MeasureSums(const std::map<int64_t, LineArray>& lines, const std::string& levels)
{
    std::map<int64_t, double> sums;
    // Lines come in beat order, so most of them fall in the measure of the line
    // before: keep that entry at hand instead of looking it up again.
    auto current = sums.end();
    for (const auto& [key, row] : lines) {
        for (const BeatLine& line : row.Items) {
            if (Text::Equal(line.EventType, "<Comment Only>") || !line.OverlapsLevels(levels))
                continue;
            const double weight = std::floor(line.BeatInMeasure) != line.BeatInMeasure ? kOffBeatWeight : kOnBeatWeight;
            if (current == sums.end() || current->first != line.Measure)
                current = sums.try_emplace(line.Measure, 0.0).first;
            current->second += weight;
        }
    }
    return sums;
}

std::vector<IntensityBar> Bars(const std::map<int64_t, double>& sums, int64_t n, int64_t width, int64_t height)
{
    std::vector<IntensityBar> bars;
    if (n <= 0)
        return bars;
    const double column = static_cast<double>(width) / static_cast<double>(n);
    const double barWidth = std::ceil(column);
    for (auto it = sums.lower_bound(1); it != sums.end() && it->first <= n; ++it) {
        // A half left over (three lines off the beat weigh 4.5) rounds up.
        const int64_t count = Text::Round(it->second);
        const double barHeight = static_cast<double>(height * count) / static_cast<double>(kScale);
        if (barHeight == 0.0)
            continue;
        bars.push_back({it->first, static_cast<double>(it->first - 1) * column, static_cast<double>(height) - barHeight,
                        barWidth, barHeight});
    }
    return bars;
}

int64_t MeasureAt(double x, double width, int64_t n)
{
    if (n <= 0)
        return 1;
    const double k = std::floor(x / (width / static_cast<double>(n)));
    if (!std::isfinite(k))
        return 1;
    const int64_t measure = truncated(k);
    return measure == std::numeric_limits<int64_t>::max() ? measure : measure + 1;
}

std::string HelpTag(double x, double width, int64_t n)
{
    return "Intensity Graph" + Text::EndOfLine + "(measure " + Text::FromInt(MeasureAt(x, width, n)) + ")";
}

}  // namespace Intensity
