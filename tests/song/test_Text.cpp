/*
 * Tests the Text helpers that turn numbers into text and back, round, and compare strings. Each
 * table-driven test runs its cases once in the starting locale, then again inside a
 * MultiBytePointLocale, so formatting and parsing must give the same results whatever the C
 * locale's decimal point is. The rounding test checks that values beyond the int64 range clamp to
 * its nearest end.
 */
#include "Text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "TestLocale.h"

TEST(Text, NumberToTextKeepsTenSignificantDigitsWithoutTrailingZeros)
{
    // Each case pairs a double with the exact text FromDouble must give: negative zero prints as
    // "0", tiny values switch to exponent form, and 9876543210.5 already fills ten digits, so its
    // fraction is dropped.
    const struct { double value; const char* text; } cases[] = {
        {1.3299999999999983, "1.33"}, {1.6600000000000001, "1.66"}, {1.0, "1"},
        {4.99, "4.99"}, {0.0, "0"}, {-0.0, "0"}, {140.0, "140"}, {139.99, "139.99"},
        {-2.5, "-2.5"}, {40.660000000000004, "40.66"}, {1e-7, "1e-07"},
        // Ten digits, not six: a long song's beats and tempos keep their hundredths.
        {1.333333333333, "1.333333333"}, {123456.78, "123456.78"}, {-2.718281828459045, "-2.718281828"},
        {9876543210.5, "9876543210"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text::FromDouble(c.value), c.text) << c.value;

    // The same texts where the locale's decimal point is another (and two bytes long).
    const MultiBytePointLocale locale;
    // ASSERT ends the test here when the locale cannot be set, so the second loop never runs in
    // the wrong locale and the test fails instead.
    ASSERT_TRUE(locale.Active()) << MultiBytePointLocale::Missing();
    for (const auto& c : cases)
        EXPECT_EQ(Text::FromDouble(c.value), c.text) << c.value << " in ps_AF.UTF-8";
}

TEST(Text, NumberAtStartOfText)
{
    // Val skips leading whitespace, reads the longest number at the start, and gives 0 when there
    // is none. A dangling exponent as in "2e" is ignored, and out-of-range values such as "1e999"
    // and "1e-400" give 0. Parsing also stops before the bytes that MultiBytePointLocale checks as
    // its decimal point.
    const struct { const char* text; double value; } cases[] = {
        {"  12.5abc", 12.5}, {"-3", -3.0}, {"+4.", 4.0}, {".5", 0.5}, {"1e3x", 1000.0},
        {"2e", 2.0}, {"abc", 0.0}, {"", 0.0}, {"-", 0.0}, {"\t7;8", 7.0}, {"1.33", 1.33}, {"1e999", 0.0},
        {"+3.5", 3.5}, {"2.25e0", 2.25}, {"-0.15", -0.15}, {"1e-400", 0.0}, {"1\xD9\xAB" "5", 1.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Text::Val(c.text), c.value) << c.text;

    // The same numbers where the locale's decimal point is another (and two bytes long).
    const MultiBytePointLocale locale;
    ASSERT_TRUE(locale.Active()) << MultiBytePointLocale::Missing();
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Text::Val(c.text), c.value) << c.text << " in ps_AF.UTF-8";
}

TEST(Text, WholeTextIsANumber)
{
    // Unlike Val, IsNumber needs the whole text to be a number, with only spaces or tabs around
    // it. "1e999" counts even though Val reads it as 0, while hex, inf, nan, a comma decimal and a
    // leading newline do not.
    for (const char* text : {"1", "-2.5", "+4.", ".5", " 12 ", "\t7\t", "1e3", "1.5E-2", "007", "1e999"})
        EXPECT_TRUE(Text::IsNumber(text)) << text;
    for (const char* text : {"", " ", "-", ".", "+.", "1x", "12.5abc", "2e", "1e+", "1 2", "32 bars then drop",
                             "0x10", "inf", "nan", "1,5", "\n1"})
        EXPECT_FALSE(Text::IsNumber(text)) << text;
}

TEST(Text, RoundsHalfAwayFromZero)
{
    EXPECT_EQ(Text::Round(2.5), 3);
    EXPECT_EQ(Text::Round(-2.5), -3);
    // A value just below a whole number still rounds to that number.
    EXPECT_EQ(Text::Round(4032.9999999999995), 4033);
    EXPECT_EQ(Text::Round(-0.4), 0);
    // Beyond the 64-bit range: the nearest end, never the other one.
    EXPECT_EQ(Text::Round(9.3e18), INT64_MAX);
    EXPECT_EQ(Text::Round(1e300), INT64_MAX);
    EXPECT_EQ(Text::Round(std::numeric_limits<double>::infinity()), INT64_MAX);
    EXPECT_EQ(Text::Round(-9.3e18), INT64_MIN);
    EXPECT_EQ(Text::Round(-std::numeric_limits<double>::infinity()), INT64_MIN);
    // NaN has no nearest end, so it maps to 0.
    EXPECT_EQ(Text::Round(std::numeric_limits<double>::quiet_NaN()), 0);
    // 9.2e18 is below INT64_MAX, so it converts exactly instead of clamping.
    EXPECT_EQ(Text::Round(9.2e18), int64_t{9200000000000000000});
}

TEST(Text, ComparisonIgnoresAsciiCase)
{
    EXPECT_TRUE(Text::Equal("Song.MP3", "song.mp3"));
    // A trailing space counts as a difference.
    EXPECT_FALSE(Text::Equal("bash", "bash "));
    // Find gives a 1-based position and 0 when absent. Starting at 4 skips the lowercase c at 3
    // and finds "C" at 6, and an empty needle returns the start position.
    EXPECT_EQ(Text::Find("abcABC", "C", 4), 6);
    EXPECT_EQ(Text::Find("abc", "", 2), 2);
    EXPECT_EQ(Text::Find("abc", "d"), 0);
    EXPECT_EQ(Text::Trim(" \t x y\r\n"), "x y");
}
