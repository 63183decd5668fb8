#include "TapEstimate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string afterTaps(const std::vector<double>& times)
{
    TapEstimator estimator;
    for (double t : times)
        estimator.Tap(t);
    return estimator.Text();
}

}  // namespace

TEST(TapEstimator, EstimateFromTheLatestRun)
{
    struct Case {
        const char* what;
        std::vector<double> taps;
        std::string text;
    } cases[] = {
        {"no tap yet", {}, "-"},
        {"one tap has no interval", {10.0}, "-"},
        {"steady half seconds", {10.0, 10.5, 11.0, 11.5}, "120.00"},
        {"a 3 s pause keeps the last estimate", {10.0, 10.5, 11.0, 14.0}, "120.00"},
        {"the new run after the pause", {10.0, 10.5, 11.0, 14.0, 14.4}, "150.00"},
        {"an interval of exactly 2 s belongs to the run", {0.0, 2.0}, "30.00"},
        {"just over 2 s starts a new run", {0.0, 2.01}, "-"},
        {"two decimals, rounded", {0.0, 0.7}, "85.71"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(afterTaps(c.taps), c.text) << c.what;
}

// The player paused, stopped at the song's end or moved back between two taps:
// the interval is 0 or negative and begins a new run, so that no tempo shows
// that the author did not tap.
TEST(TapEstimator, NoIntervalAfterAPauseOrAMoveBack)
{
    std::vector<double> movedBackToHalfASecond{9.91};
    movedBackToHalfASecond.insert(movedBackToHalfASecond.end(), 10, 0.5);
    std::vector<double> atTheSongsEnd{39.0, 39.5, 40.0};
    atTheSongsEnd.insert(atTheSongsEnd.end(), 8, 40.0);

    struct Case {
        const char* what;
        std::vector<double> taps;
        std::string text;
    } cases[] = {
        {"a move back is no interval", {30.0, 5.0}, "-"},
        {"the run after a move back", {30.0, 5.0, 5.5, 6.0}, "120.00"},
        {"a move back keeps the estimate before it", {10.0, 10.5, 11.0, 5.0}, "120.00"},
        {"ten taps at 0.5 s after a move back", movedBackToHalfASecond, "-"},
        {"a tap while paused is no interval", {10.0, 10.5, 10.5}, "120.00"},
        {"all taps while paused", {10.0, 10.0, 10.0}, "-"},
        {"a paused run after an estimate keeps it", {10.0, 10.5, 13.0, 13.0}, "120.00"},
        {"taps at the song's end keep the tapped tempo", atTheSongsEnd, "120.00"},
        {"playing again after a paused tap", {10.0, 10.5, 10.5, 11.0, 11.4}, "133.33"},
        {"a run across a move back counts only the taps after it", {20.0, 20.4, 10.0, 10.5, 11.0}, "120.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(afterTaps(c.taps), c.text) << c.what;
}

TEST(TapEstimator, KeepsTheLastElevenTimes)
{
    TapEstimator estimator;
    // A slow first interval, then ten at 0.5 s: once the first tap has gone,
    // only the ten fast intervals count.
    estimator.Tap(0.0);
    for (int i = 0; i <= 10; ++i)
        estimator.Tap(1.0 + 0.5 * i);
    ASSERT_EQ(estimator.SampleTimes().size(), 11u);
    EXPECT_EQ(estimator.SampleTimes().front(), 1.0);
    EXPECT_EQ(estimator.SampleTimes().back(), 6.0);
    EXPECT_EQ(estimator.Text(), "120.00");

    // With all twelve kept the 1 s interval would pull the estimate down.
    TapEstimator eleven;
    eleven.Tap(0.0);
    for (int i = 0; i < 10; ++i)
        eleven.Tap(1.0 + 0.5 * i);
    EXPECT_EQ(eleven.SampleTimes().size(), 11u);
    EXPECT_EQ(eleven.Text(), "109.09");
}

TEST(TapLog, LineFormat)
{
    EXPECT_EQ(TapLog::kHeader, "Time,KeyPress");
    EXPECT_EQ(TapLog::Line(12.3456, "a"), "12.346,a");
    EXPECT_EQ(TapLog::Line(12.3456, ","), "12.346,,");
    EXPECT_EQ(TapLog::Line(0.0, "\""), "0.000,\"");
    EXPECT_EQ(TapLog::Line(61.5, " "), "61.500, ");
}
