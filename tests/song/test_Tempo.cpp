/*
 * Tests two kinds of Tempo: TempoBPM, a constant rate with a time offset, and TempoBeatTimes, a
 * table giving a time for each whole beat, with linear interpolation between entries. Both are
 * used through the Tempo base pointer as well as directly. The tests check round trips, zero BPM,
 * empty and one-entry tables, out_of_range for beats off the table, and the clamping of
 * TimeForBeatWithin.
 */
#include "Tempo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

TEST(TempoBPM, ConvertsBothWaysAroundTheOffset)
{
    // 120 BPM is 2 beats per second: beat 4 gives 4/2 + 0.5 = 2.5 s, and time 0 gives (0 - 0.5) *
    // 2 = -1.
    const std::unique_ptr<Tempo> tempo = std::make_unique<TempoBPM>(120.0, 0.5);
    EXPECT_DOUBLE_EQ(tempo->TimeForBeat(4.0), 2.5);
    EXPECT_DOUBLE_EQ(tempo->BeatForTime(2.5), 4.0);
    EXPECT_DOUBLE_EQ(tempo->BeatForTime(0.0), -1.0);
    for (double beat : {-3.0, 0.0, 0.33, 17.75, 1000.5})
        EXPECT_NEAR(tempo->BeatForTime(tempo->TimeForBeat(beat)), beat, 1e-9);
}

TEST(TempoBPM, ZeroBpmGivesDegenerateButDefinedNumbers)
{
    // With BeatPerSec 0, every time maps to beat 0, while TimeForBeat divides by zero: ±1/0 gives
    // ±infinity and 0/0 gives NaN.
    const TempoBPM tempo(0.0, 0.0);
    EXPECT_EQ(tempo.BeatPerSec, 0.0);
    for (double t : {-1.0, 0.0, 99.0})
        EXPECT_EQ(tempo.BeatForTime(t), 0.0);
    EXPECT_EQ(tempo.TimeForBeat(1.0), std::numeric_limits<double>::infinity());
    EXPECT_EQ(tempo.TimeForBeat(-1.0), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(tempo.TimeForBeat(0.0)));
}

TEST(TempoBeatTimes, InterpolatesInsideTheTable)
{
    const std::unique_ptr<Tempo> tempo = std::make_unique<TempoBeatTimes>(std::vector<double>{0.5, 1.0, 1.5, 2.5});
    // Beat 0.5 lies halfway between 0.5 and 1.0, giving 0.75; beat 3 is the last entry, 2.5.
    const struct { double beat; double time; } forward[] = {{0, 0.5}, {0.5, 0.75}, {2.5, 2.0}, {3, 2.5}};
    for (const auto& c : forward)
        EXPECT_DOUBLE_EQ(tempo->TimeForBeat(c.beat), c.time) << c.beat;

    // Times past the last entry stay at beat 3, while times before the first use the first
    // interval's slope: -100 gives (-100 - 0.5) / 0.5 = -201.
    const struct { double time; double beat; } backward[] = {
        {0.5, 0.0}, {0.75, 0.5}, {1.25, 1.5}, {2.0, 2.5}, {2.5, 3.0}, {3.0, 3.0}, {0.25, -0.5}, {-100, -201},
    };
    for (const auto& c : backward)
        EXPECT_DOUBLE_EQ(tempo->BeatForTime(c.time), c.beat) << c.time;
}

TEST(TempoBeatTimes, BeatsOutsideTheTableThrowOutOfRange)
{
    const TempoBeatTimes four({0.5, 1.0, 1.5, 2.5});
    // Any beat outside 0..3 throws, including a tiny overshoot, NaN and infinity.
    for (double beat : {3.5, 3.0000001, -0.5, -1e-9, 1e300, -1e300, std::nan(""),
                        std::numeric_limits<double>::infinity()})
        EXPECT_THROW(four.TimeForBeat(beat), std::out_of_range) << beat;

    // An empty table maps every time to beat -1 and has no time for any beat.
    const TempoBeatTimes empty({});
    for (double t : {-1.0, 0.0, 5.0})
        EXPECT_EQ(empty.BeatForTime(t), -1.0);
    for (double beat : {0.0, 1.0, -1.0})
        EXPECT_THROW(empty.TimeForBeat(beat), std::out_of_range);

    // A single entry maps every time to beat 0, and only beat 0 has a time.
    const TempoBeatTimes one({3.0});
    for (double t : {0.0, 3.0, 10.0})
        EXPECT_EQ(one.BeatForTime(t), 0.0);
    EXPECT_EQ(one.TimeForBeat(0.0), 3.0);
    for (double beat : {0.5, 1.0, -0.5})
        EXPECT_THROW(one.TimeForBeat(beat), std::out_of_range) << beat;
}

TEST(TempoBeatTimes, EntryTimesGiveExactlyTheirIndexAndNeverFallBelow)
{
    std::vector<double> times;
    // The times are irregular but always increasing, so each entry time must give its exact
    // integer index.
    for (int k = 0; k < 500; ++k)
        times.push_back(0.37 + k * 0.4137 + (k % 7) * 0.01);
    const TempoBeatTimes tempo(times);
    for (int k = 0; k < 500; ++k) {
        EXPECT_EQ(tempo.BeatForTime(times[k]), k);
        EXPECT_EQ(tempo.BeatForTime(tempo.TimeForBeat(k)), k);
        // The next larger double must never give a beat below k.
        const double after = std::nextafter(times[k], 1e9);
        EXPECT_GE(tempo.BeatForTime(after), k);
    }
    // Equal entries stop at the first of them.
    const TempoBeatTimes repeated({0.0, 1.0, 1.0, 2.0});
    EXPECT_EQ(repeated.BeatForTime(1.0), 1.0);
}

TEST(TempoBeatTimes, TimeWithinTheTableClampsToItsEnds)
{
    const TempoBeatTimes table({0.5, 1.0, 1.5, 2.5});
    // Beats inside the table interpolate as usual; beats outside clamp to the first or last time.
    // NaN gives the first time, an empty table gives 0, and TempoBPM, which has no table, is not
    // clamped.
    EXPECT_DOUBLE_EQ(table.TimeForBeatWithin(2.5), 2.0);
    EXPECT_DOUBLE_EQ(table.TimeForBeatWithin(3.5), 2.5);
    EXPECT_DOUBLE_EQ(table.TimeForBeatWithin(-0.5), 0.5);
    EXPECT_DOUBLE_EQ(table.TimeForBeatWithin(std::nan("")), 0.5);
    EXPECT_DOUBLE_EQ(TempoBeatTimes({}).TimeForBeatWithin(1.0), 0.0);
    EXPECT_DOUBLE_EQ(TempoBPM(120, 0.5).TimeForBeatWithin(4.0), 2.5);
}
