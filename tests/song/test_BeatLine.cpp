#include "BeatLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

TEST(BeatLine, NewLineIsMeasureZeroBeatZero)
{
    const BeatLine line;
    EXPECT_EQ(line.TotalBeat(), -5.0);
    EXPECT_EQ(line.BeatHundredth(), -500);
    EXPECT_FALSE(line.OverlapsLevels("1234"));
}

TEST(BeatLine, SettingTheBeatKeyGivesMeasureAndBeat)
{
    const struct { int64_t key; int64_t measure; double beat; } cases[] = {
        {0, 1, 1.0}, {25, 1, 1.25}, {33, 1, 1.33}, {50, 1, 1.5}, {66, 1, 1.6600000000000001},
        {75, 1, 1.75}, {399, 1, 4.99}, {400, 2, 1.0}, {4033, 11, 1.3299999999999983}, {-500, 0, 0.0},
        {-50, 1, 0.5}, {-499, 0, 0.009999999999999787},
    };
    for (const auto& c : cases) {
        BeatLine line;
        line.SetBeatHundredth(c.key);
        EXPECT_EQ(line.Measure, c.measure) << c.key;
        EXPECT_EQ(line.BeatInMeasure, c.beat) << c.key;
        EXPECT_EQ(line.BeatHundredth(), c.key);
    }
}

TEST(BeatLine, SettingTheBeatPositionTruncatesTowardZeroWithoutRounding)
{
    BeatLine line;
    line.SetTotalBeat(40.33);
    EXPECT_EQ(line.Measure, 11);
    EXPECT_EQ(line.BeatInMeasure, 1.3299999999999983);
    EXPECT_EQ(line.BeatHundredth(), 4033);

    line.SetTotalBeat(-5.0);
    EXPECT_EQ(line.Measure, 0);
    EXPECT_EQ(line.BeatInMeasure, 0.0);
    EXPECT_EQ(line.TotalBeat(), -5.0);
}

TEST(BeatLine, BeatPositionsBeyondTheIntRangeAreClampedNotUndefined)
{
    // The whole beat is clamped to the 32-bit range; NaN counts as beat 0.
    const int64_t top = 536870912;     // INT32_MAX / 4 + 1
    const int64_t bottom = -536870911; // INT32_MIN / 4 + 1
    const struct { double x; int64_t measure; } cases[] = {
        {1e12, top}, {2147483647.5, top}, {std::numeric_limits<double>::infinity(), top},
        {-1e12, bottom}, {-std::numeric_limits<double>::infinity(), bottom}, {std::nan(""), 1},
    };
    for (const auto& c : cases) {
        BeatLine line;
        line.SetTotalBeat(c.x);
        EXPECT_EQ(line.Measure, c.measure) << c.x;
    }
}

TEST(BeatLine, EveryBeatKeyWrittenReadsBackToTheSameKey)
{
    for (int64_t key = -500; key <= 100000; ++key) {
        BeatLine line;
        line.SetBeatHundredth(key);
        BeatLine read;
        read.Load(line.Save());
        ASSERT_EQ(read.BeatHundredth(), key) << line.Save();
    }
    for (int64_t key : {int64_t{1234567833}, int64_t{99999999966}, int64_t{214748364675}}) {
        BeatLine line;
        line.SetBeatHundredth(key);
        BeatLine read;
        read.Load(line.Save());
        EXPECT_EQ(read.BeatHundredth(), key) << line.Save();
    }
}

TEST(BeatLine, SaveWritesTheEightColumns)
{
    BeatLine line;
    line.SetTotalBeat(40.33);
    line.Levels = "12";
    line.EventType = "Slice";
    line.Position = 5;
    line.Rotation = 90;
    line.Comment = "verse, again";
    EXPECT_EQ(line.Save(), "11,1.33,12,Slice,5,90,,\"verse, again\"");
}

TEST(BeatLine, LoadReadsFieldsLeniently)
{
    BeatLine line;
    line.Load("3,2.5,134,Bash,7,-45,d,c");
    EXPECT_EQ(line.Measure, 3);
    EXPECT_EQ(line.BeatInMeasure, 2.5);
    EXPECT_EQ(line.Levels, "134");
    EXPECT_EQ(line.EventType, "Bash");
    EXPECT_EQ(line.Position, 7);
    EXPECT_EQ(line.Rotation, -45);
    EXPECT_EQ(line.Details, "d");
    EXPECT_EQ(line.Comment, "c");
    EXPECT_EQ(line.BeatHundredth(), 950);

    BeatLine six;
    six.Load("1,1,1,Slice,2,90");
    EXPECT_EQ(six.Rotation, 90);
    EXPECT_EQ(six.Details, "");
    EXPECT_EQ(six.Comment, "");

    BeatLine ten;
    ten.Load("1,1,1,Slice,2,90,d,c,x,y");
    EXPECT_EQ(ten.Details, "d");
    EXPECT_EQ(ten.Comment, "c");

    BeatLine numbers;
    numbers.Load("2.9,1,1,Throw,13.7,x");
    EXPECT_EQ(numbers.Measure, 2);
    EXPECT_EQ(numbers.Position, 13);
    EXPECT_EQ(numbers.Rotation, 0);

    BeatLine word;
    word.Load("Measure");
    EXPECT_EQ(word.Measure, 0);
    EXPECT_EQ(word.BeatHundredth(), -500);

    BeatLine huge;  // absurd numbers clamp instead of overflowing
    huge.Load("1e300,1,1,Bash,-1e300,1e19");
    EXPECT_EQ(huge.Measure, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(huge.Position, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(huge.Rotation, std::numeric_limits<int64_t>::max());

    BeatLine blanks;
    blanks.Load("1, 1, 12, Bash,3,0");
    EXPECT_EQ(blanks.Levels, " 12");
    EXPECT_EQ(blanks.EventType, " Bash");
    EXPECT_EQ(blanks.BeatInMeasure, 1.0);
}

TEST(BeatLine, CommentOnlyLineTakesTheTrimmedTextAndNothingElse)
{
    BeatLine line;
    line.Load("//   Intro \t");
    EXPECT_EQ(line.EventType, "<Comment Only>");
    EXPECT_EQ(line.Comment, "Intro");
    EXPECT_EQ(line.Measure, 0);
    EXPECT_EQ(line.BeatInMeasure, 0.0);
    EXPECT_EQ(line.Position, 0);
    EXPECT_EQ(line.Levels, "");
    EXPECT_EQ(line.BeatHundredth(), -500);
}

TEST(BeatLine, FreeTextSurvivesSaveThenLoadByteForByte)
{
    const char* texts[] = {
        "", "plain", "a, b", "say \"hi\"", "\"leading", "trailing\"", "\"", "\"\"", "\"both, here\"",
        "x\",\"y", ",", "quote \" and, comma", "  padded  ", "ünïcödé",
    };
    for (const char* details : texts) {
        for (const char* comment : texts) {
            BeatLine line;
            line.SetBeatHundredth(1266);
            line.Levels = "1234";
            line.EventType = "Bash";
            line.Position = 15;
            line.Details = details;
            line.Comment = comment;
            BeatLine read;
            read.Load(line.Save());
            EXPECT_EQ(read.Details, details) << line.Save();
            EXPECT_EQ(read.Comment, comment) << line.Save();
            EXPECT_EQ(read.Levels, "1234");
            EXPECT_EQ(read.EventType, "Bash");
            EXPECT_EQ(read.Position, 15);
            EXPECT_EQ(read.BeatHundredth(), 1266);
        }
    }
}

TEST(BeatLine, OverlapsLevelsWhenAnyLevelIsShared)
{
    BeatLine line;
    line.Levels = "34";
    EXPECT_TRUE(line.OverlapsLevels("13"));
    EXPECT_TRUE(line.OverlapsLevels("31"));
    EXPECT_TRUE(line.OverlapsLevels("4"));
    EXPECT_FALSE(line.OverlapsLevels("12"));
    EXPECT_FALSE(line.OverlapsLevels(""));
}
