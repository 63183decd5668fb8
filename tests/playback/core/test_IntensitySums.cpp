/*
 * Checks the intensity graph's arithmetic. MeasureSums weighs the beat lines of each measure whose
 * levels match a filter. Bars turns those sums into rectangles across a given width and height,
 * and BarCount derives the number of measures from a song's length. MeasureAt and HelpTag map a
 * pointer's x back to a measure.
 */
#include "IntensitySums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

// Builds a beat line with Position fixed at 1, so only measure, beat, levels and event type vary
// between cases.
BeatLine line(int64_t measure, double beat, const std::string& levels, const std::string& type = "Bash")
{
    BeatLine l;
    l.Measure = measure;
    l.BeatInMeasure = beat;
    l.Levels = levels;
    l.EventType = type;
    l.Position = 1;
    return l;
}

// Files each line under its own beat key, as the song model does.
std::map<int64_t, LineArray> song(const std::vector<BeatLine>& items)
{
    std::map<int64_t, LineArray> lines;
    for (const BeatLine& l : items)
        lines.try_emplace(l.BeatHundredth(), l.BeatHundredth()).first->second.Append(l);
    return lines;
}

}  // namespace

TEST(IntensitySums, WeightsAndWhatCounts)
{
    const auto lines = song({
        line(2, 1, "1234"), line(2, 2, "1", "Slice"), line(2, 3, "12", "Throw"), line(2, 4, "4"),  // 4.0 at 1234
        line(3, 1.5, "1"), line(3, 1.5, "2"),                                                      // 3.0 at 12
        line(4, 1, "34"),                                                                          // other levels
        line(4, 2.25, "1", "<Comment Only>"),                                                      // never counts
        line(0, 1, "1"), line(9, 1, "1"),                                                          // outside the bars
    });
    const auto all = Intensity::MeasureSums(lines, "1234");
    EXPECT_EQ(all.at(2), 4.0);
    EXPECT_EQ(all.at(3), 3.0);
    EXPECT_EQ(all.at(4), 1.0);

    // A line counts when its levels share a character with the filter. In measure 2 the line at 4
    // drops out, leaving 3.0, and measure 4's line at 34 gets no entry at all.
    const auto low = Intensity::MeasureSums(lines, "21");
    EXPECT_EQ(low.at(2), 3.0);
    EXPECT_EQ(low.at(3), 3.0);
    EXPECT_EQ(low.count(4), 0u);

    EXPECT_TRUE(Intensity::MeasureSums(lines, "").empty());

    // The line's own Measure field decides, not its beat key.
    BeatLine misfiled = line(3, 1, "1");
    std::map<int64_t, LineArray> odd;
    odd.try_emplace(0, 0).first->second.Append(misfiled);
    EXPECT_EQ(Intensity::MeasureSums(odd, "1").at(3), 1.0);

    // Only measures 1..n get bars, and an empty measure gets none.
    const auto bars = Intensity::Bars(all, 4, 305, 41);
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0].measure, 2);
    EXPECT_EQ(bars[1].measure, 3);
    EXPECT_EQ(bars[2].measure, 4);
}

TEST(IntensitySums, BarGeometry)
{
    const std::map<int64_t, double> sums{{1, 10.0}, {2, 4.0}, {3, 3.0}, {4, 12.0}};
    const auto bars = Intensity::Bars(sums, 4, 305, 41);
    ASSERT_EQ(bars.size(), 4u);
    // Bar i starts at i * 305 / 4, in steps of 76.25, and every bar is 77 wide. Height is the
    // rounded sum times 41 / 10, so 12 gives 49.2 and a top of -8.2, above the graph.
    const double xs[] = {0.0, 76.25, 152.5, 228.75};
    const double heights[] = {41.0, 16.4, 12.3, 49.2};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(bars[i].x, xs[i]);
        EXPECT_EQ(bars[i].width, 77.0);
        EXPECT_DOUBLE_EQ(bars[i].height, heights[i]);
        EXPECT_DOUBLE_EQ(bars[i].top, 41.0 - heights[i]);
    }
    // Three lines off the beat weigh 4.5: the half rounds up.
    EXPECT_DOUBLE_EQ(Intensity::Bars({{1, 4.5}}, 1, 100, 40)[0].height, 20.0);
    EXPECT_TRUE(Intensity::Bars(sums, 0, 305, 41).empty());
    EXPECT_TRUE(Intensity::Bars(sums, -3, 305, 41).empty());
}

TEST(IntensitySums, BarCountFromSongLength)
{
    // The result is beats over four, floored. Fewer than four beats, negative or NaN give 0, and a
    // huge count stops at INT64_MAX / 4.
    EXPECT_EQ(Intensity::BarCount(7.9), 1);
    EXPECT_EQ(Intensity::BarCount(8.0), 2);
    for (double beats : {0.0, 3.0, 3.99, -5.0, std::nan("")})
        EXPECT_EQ(Intensity::BarCount(beats), 0) << beats;
    EXPECT_EQ(Intensity::BarCount(1e300), INT64_MAX / 4);

    const TempoBPM tempo(120.0, 0.0);
    // At 120 beats per minute, 60 seconds hold 120 beats, or 30 measures.
    EXPECT_EQ(Intensity::BarCount(&tempo, 60.0), 30);
    EXPECT_EQ(Intensity::BarCount(nullptr, 60.0), 0);
}

TEST(IntensitySums, MeasureUnderPointer)
{
    // The measure is floor(x * bars / width) + 1. For x = 76, 76 * 4 / 305 is about 0.997, giving
    // 1; for x = 80 the result is about 1.05, giving 2.
    EXPECT_EQ(Intensity::MeasureAt(0, 305, 4), 1);
    EXPECT_EQ(Intensity::MeasureAt(76, 305, 4), 1);
    EXPECT_EQ(Intensity::MeasureAt(80, 305, 4), 2);
    EXPECT_EQ(Intensity::MeasureAt(304, 305, 4), 4);
    // No bars, or no width: measure 1 everywhere.
    EXPECT_EQ(Intensity::MeasureAt(200, 305, 0), 1);
    EXPECT_EQ(Intensity::MeasureAt(200, 0, 0), 1);
    EXPECT_EQ(Intensity::MeasureAt(200, 0, 4), 1);
    EXPECT_EQ(Intensity::HelpTag(80, 305, 4), "Intensity Graph\n(measure 2)");
}
