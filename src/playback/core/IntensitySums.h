#pragma once
// The intensity graph of an editor window, without widgets: one bar per whole
// measure of the song, as tall as the weighted count of the measure's events
// that are visible at the current level string. The window's paint handler:
//
//     fill (0, 0, W, H) with Intensity::kBackgroundColour
//     const int64_t n = Intensity::BarCount(mTempo.get(), playerDurationSeconds);
//     for (const IntensityBar& bar : Intensity::Bars(Intensity::MeasureSums(lines, difficultyLevels), n, W, H))
//         fill QRectF(bar.x, bar.top, bar.width, bar.height) with Intensity::kBarColour
//
// and its mouse-move handler sets the tool tip to Intensity::HelpTag(x, W, n).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "LineArray.h"
#include "Tempo.h"

struct IntensityBar {
    int64_t measure; // counted from 1
    double x;        // left edge
    double top;      // graph height - height; negative when the count exceeds the scale
    double width;    // Ceil(graph width / n): neighbours meet without a gap
    double height;   // graph height * count / kScale
};

namespace Intensity {

inline constexpr uint32_t kBackgroundColour = 0xEEEEEE;
inline constexpr uint32_t kBarColour = 0x444444;
// The weighted count that fills the graph's height.
inline constexpr int64_t kScale = 10;
inline constexpr double kOnBeatWeight = 1.0;
inline constexpr double kOffBeatWeight = 1.5;

// The number of bars: the song length in beats, cut toward zero, divided by 4,
// cut toward zero; 0 without a tempo map or when the length is not a number.
int64_t BarCount(double songLengthBeats);
int64_t BarCount(const Tempo* tempo, double durationSeconds);

// Weighted count per measure (the line's own Measure field) of every line that
// is not "<Comment Only>" and overlaps the level string: 1.0 on a whole beat,
// 1.5 off the beat. Measures outside 1..n are counted too; Bars skips them.
std::map<int64_t, double> MeasureSums(const std::map<int64_t, LineArray>& lines, const std::string& levels);

// The bars to fill on a graph width x height for n bars, in measure order.
// Bars of height 0 are left out: they would draw nothing.
std::vector<IntensityBar> Bars(const std::map<int64_t, double>& sums, int64_t n, int64_t width, int64_t height);

// The measure (from 1) under x on a graph of that width with n bars; 1 when
// n is 0 or less, and wherever the graph has no width.
int64_t MeasureAt(double x, double width, int64_t n);

// "Intensity Graph", a line ending, "(measure k)".
std::string HelpTag(double x, double width, int64_t n);

}  // namespace Intensity
