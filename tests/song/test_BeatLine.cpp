/*
 * Tests BeatLine, one line of a beat list with eight comma-separated columns: measure, beat in
 * measure, levels, event type, position, rotation, details and comment. A line also has a position
 * as an integer key in hundredths of a beat, with total beat = (Measure − 1) × 4 + (BeatInMeasure
 * − 1). Most tests write a line with Save, read it back with Load, and require the key to survive.
 * Others fix the exact text Save writes and how leniently Load reads. The last two check that
 * plain lines give exactly what GeneralBeatLine gives.
 */
#include "BeatLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "GeneralBeatLine.h"
#include "StringUtils.h"
#include "Text.h"

TEST(BeatLine, NewLineIsMeasureZeroBeatZero)
{
    const BeatLine line;
    EXPECT_EQ(line.TotalBeat(), -5.0);
    EXPECT_EQ(line.BeatHundredth(), -500);
    // A new line overlaps no levels, not even a string holding all four.
    EXPECT_FALSE(line.OverlapsLevels("1234"));
}

TEST(BeatLine, SettingTheBeatKeyGivesMeasureAndBeat)
{
    // Measure is the total beat divided by 4, truncated, plus one, and BeatInMeasure is what
    // remains plus one. Key 4033 is 40.33 beats: 40.33 / 4 truncates to 10, giving measure 11 and
    // beat 1.33 with error in the last bits. Key −499 is −4.99 beats: the quotient truncates to
    // −1, giving measure 0 and beat 0.01. The expected beats are the exact doubles this gives, so
    // EXPECT_EQ can compare them bit for bit.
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
        // Converting back must give exactly the key, despite inexact beats such as
        // 1.3299999999999983.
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

    // −5.0 / 4 = −1.25 truncates to −1, giving measure 0; flooring would give −2 and measure −1,
    // moving the default line.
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
    // Each of these values would overflow, or be undefined, if cast straight to an integer. The
    // expected measures follow from the clamped whole beat divided by 4, plus one.
    for (const auto& c : cases) {
        BeatLine line;
        line.SetTotalBeat(c.x);
        EXPECT_EQ(line.Measure, c.measure) << c.x;
    }
}

TEST(BeatLine, EveryBeatKeyWrittenReadsBackToTheSameKey)
{
    // Every key from the default −500 up to 1000 beats must survive Save and Load. ASSERT stops at
    // the first failure, so a broken conversion reports one saved line instead of thousands.
    for (int64_t key = -500; key <= 100000; ++key) {
        BeatLine line;
        line.SetBeatHundredth(key);
        BeatLine read;
        read.Load(line.Save());
        ASSERT_EQ(read.BeatHundredth(), key) << line.Save();
    }
    // Keys with measures in the millions and beyond. The last is 2147483646.75 beats, just below
    // the 32-bit whole-beat clamp.
    for (int64_t key : {int64_t{1234567833}, int64_t{99999999966}, int64_t{214748364675}}) {
        BeatLine line;
        line.SetBeatHundredth(key);
        BeatLine read;
        read.Load(line.Save());
        EXPECT_EQ(read.BeatHundredth(), key) << line.Save();
    }
}

TEST(BeatLine, ABeatWithManyDigitsKeepsItsKeyThroughASave)
{
    // Ten significant digits as before wherever they keep the key; more only
    // where they would not.
    const struct { const char* line; const char* saved; int64_t key; } cases[] = {
        {"1,2.00500000001,1,Bash,1,0,,", "1,2.00500000001,1,Bash,1,0,,", 101},
        {"1,123456789012345,1,Bash,1,0,,", "1,123456789012345,1,Bash,1,0,,", 12345678901234400},
        {"11,1.3299999999999983,1,Bash,1,0,,", "11,1.33,1,Bash,1,0,,", 4033},
        {"1,1.23456789012,1,Bash,1,0,,", "1,1.23456789,1,Bash,1,0,,", 23},
        {"1,1.66,1,Bash,1,0,,", "1,1.66,1,Bash,1,0,,", 66},
        {"1,1e-7,1,Bash,1,0,,", "1,1e-07,1,Bash,1,0,,", -100},
        {"1,2.00500000001,1,Bash,1,0,,\"a, b\"", "1,2.00500000001,1,Bash,1,0,,\"a, b\"", 101},
    };
    // In the first case the total beat is 2.00500000001 − 1 = 1.00500000001. That is 100.500000001
    // hundredths, which rounds to key 101. Written as 2.005, it would sit on the half-hundredth
    // and could round to 100, so every digit is kept. The text 1.23456789012 shortens to
    // 1.23456789 because key 23 holds either way. A beat of 1e-7 is −0.9999999 beats in total,
    // which rounds to key −100.
    for (const auto& c : cases) {
        BeatLine line;
        line.Load(c.line);
        // Load, Save and a second Load must all give the same key.
        EXPECT_EQ(line.BeatHundredth(), c.key) << c.line;
        EXPECT_EQ(line.Save(), c.saved);
        BeatLine read;
        read.Load(line.Save());
        EXPECT_EQ(read.BeatHundredth(), c.key) << c.line;
    }
}

TEST(BeatLine, BeatsJustBesideAHalfHundredthKeepTheirKey)
{
    // Where ten digits are most likely to move a beat: a hair on either side
    // of the rounding point between two keys, at small and large measures.
    for (const int64_t measure : {int64_t{1}, int64_t{11}, int64_t{2500}, int64_t{1000000}, int64_t{-7}}) {
        // Each value lies on the midpoint between two keys: 1.005 is halfway between beats 1.00
        // and 1.01. Measures up to a million and a negative measure make the total beat larger, so
        // its double has fewer digits to spare.
        for (const double half : {1.005, 1.335, 2.125, 3.665, 4.995, 0.005, -1.495, 123.455}) {
            for (const double hair : {1e-13, 1e-12, 1e-11, 3e-11, 1e-10, 4e-10, 1e-9, 1e-8, 1e-7}) {
                // The hair moves the beat just above and just below the midpoint. nextafter adds
                // the smallest possible step up, and the bare midpoint is tried too.
                for (const double beat : {half + hair, half - hair, std::nextafter(half, 10.0), half}) {
                    BeatLine line;
                    line.Measure = measure;
                    line.BeatInMeasure = beat;
                    BeatLine read;
                    read.Load(line.Save());
                    // The key worked out from the fields set directly must survive whatever digit
                    // count Save picks.
                    ASSERT_EQ(read.BeatHundredth(), line.BeatHundredth()) << line.Save();
                }
            }
        }
    }
}

TEST(BeatLine, EveryBeatReadsBackToItsKeyAndTenDigitsStayWhereTheyDo)
{
    // A fixed seed makes every failure reproducible.
    std::mt19937_64 random(20261212);
    std::uniform_int_distribution<int> digits(1, 17);
    std::uniform_int_distribution<int> exponent(-6, 16);
    std::uniform_int_distribution<int64_t> measure(-1000, 1000000);
    for (int n = 0; n < 200000; ++n) {
        // Decimal texts of every length, as a file may hold them, and the
        // doubles that editing computes.
        std::string beatText = std::to_string(random() % 10) + ".";
        // One leading digit, a point and 1 to 17 more: texts from short up to more digits than a
        // double holds exactly.
        for (int d = digits(random); d > 0; --d)
            beatText += static_cast<char>('0' + random() % 10);
        // The integer division truncates toward zero, so exponents run from −1 to 4, with 0 the
        // most common.
        beatText += "e" + std::to_string(exponent(random) / 4);
        BeatLine line;
        // Odd runs make the beat negative.
        line.Load(std::to_string(measure(random)) + "," + (n % 2 ? "-" : "") + beatText + ",1,Bash,1,0,,");
        // Every third run overwrites the beat from a random key between −500 and just under a
        // hundred million.
        if (n % 3 == 0)
            line.SetBeatHundredth(static_cast<int64_t>(random() % 100000000) - 500);
        const std::string saved = line.Save();
        BeatLine read;
        read.Load(saved);
        ASSERT_EQ(read.BeatHundredth(), line.BeatHundredth()) << saved;
        // Where ten digits keep the key, the line is written as it always was.
        BeatLine tenDigits = line;
        // Round-tripping the beat through Text::FromDouble and Text::Val gives the beat the
        // shorter text would load as. If that moves the key, Save must have written more digits,
        // and those must read back as the very same double.
        tenDigits.BeatInMeasure = Text::Val(Text::FromDouble(line.BeatInMeasure));
        if (tenDigits.BeatHundredth() == line.BeatHundredth())
            ASSERT_EQ(saved, GeneralBeatLine::Save(line));
        else
            ASSERT_EQ(read.BeatInMeasure, line.BeatInMeasure) << saved;
    }
}

TEST(BeatLine, SaveWritesTheEightColumns)
{
    BeatLine line;
    // 40.33 beats give measure 11 and beat 1.3299999999999983, written as 1.33. Empty details
    // leave two adjacent commas, and the comment is quoted only because it holds a comma.
    line.SetTotalBeat(40.33);
    line.Levels = "12";
    line.EventType = "Slice";
    line.Position = 5;
    line.Rotation = 90;
    line.Comment = "verse, again";
    EXPECT_EQ(line.Save(), "11,1.33,12,Slice,5,90,,\"verse, again\"");
}

TEST(BeatLine, SaveQuotesFreeTextAndWritesNonFiniteBeats)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double beat;
        const char* levels;
        const char* type;
        const char* details;
        const char* comment;
        const char* expected;
    } cases[] = {
        {1, "1234", "Bash", "", "say \"hi\"", "2,1,1234,Bash,3,0,,\"say \"\"hi\"\"\""},
        {1, "1", "Bash", "\"", "a,\"b\"", "2,1,1,Bash,3,0,\"\"\"\",\"a,\"\"b\"\"\""},
        {2.5, "1,2", "Ba\"sh", "", "", "2,2.5,\"1,2\",\"Ba\"\"sh\",3,0,,"},
        {nan, "1", "Bash", "", "", "2,nan,1,Bash,3,0,,"},
        {inf, "1", "Bash", "", "x", "2,inf,1,Bash,3,0,,x"},
        {-inf, "12", "Slice", "a,b", "", "2,-inf,12,Slice,3,0,\"a,b\","},
    };
    // A field holding a comma or quote is quoted, with each inner quote doubled: details of one
    // quote become four quotes. A bare x stays bare. Non-finite beats are written as nan, inf and
    // -inf.
    for (const auto& c : cases) {
        BeatLine line;
        line.Measure = 2;
        line.BeatInMeasure = c.beat;
        line.Levels = c.levels;
        line.EventType = c.type;
        line.Position = 3;
        line.Details = c.details;
        line.Comment = c.comment;
        EXPECT_EQ(line.Save(), c.expected);
    }
}

TEST(BeatLine, LoadReadsFieldsLeniently)
{
    BeatLine line;
    // Total beat (3 − 1) × 4 + (2.5 − 1) = 9.5, so the key is 950.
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
    // Missing trailing columns stay empty, and columns past the eighth are ignored.
    six.Load("1,1,1,Slice,2,90");
    EXPECT_EQ(six.Rotation, 90);
    EXPECT_EQ(six.Details, "");
    EXPECT_EQ(six.Comment, "");

    BeatLine ten;
    ten.Load("1,1,1,Slice,2,90,d,c,x,y");
    EXPECT_EQ(ten.Details, "d");
    EXPECT_EQ(ten.Comment, "c");

    BeatLine numbers;
    // Integer columns drop a fraction, and text that is not a number reads as 0.
    numbers.Load("2.9,1,1,Throw,13.7,x");
    EXPECT_EQ(numbers.Measure, 2);
    EXPECT_EQ(numbers.Position, 13);
    EXPECT_EQ(numbers.Rotation, 0);

    BeatLine word;
    // A single word yields measure 0 and beat 0, which is the default key.
    word.Load("Measure");
    EXPECT_EQ(word.Measure, 0);
    EXPECT_EQ(word.BeatHundredth(), -500);

    BeatLine huge;  // absurd numbers clamp instead of overflowing
    // Out-of-range numbers saturate at the int64 limits, and the key saturates too instead of
    // wrapping.
    huge.Load("1e300,1,1,Bash,-1e300,1e19");
    EXPECT_EQ(huge.Measure, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(huge.Position, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(huge.Rotation, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(huge.BeatHundredth(), std::numeric_limits<int64_t>::max());

    BeatLine blanks;
    // Text columns keep their leading blank, while the beat column reads past it.
    blanks.Load("1, 1, 12, Bash,3,0");
    EXPECT_EQ(blanks.Levels, " 12");
    EXPECT_EQ(blanks.EventType, " Bash");
    EXPECT_EQ(blanks.BeatInMeasure, 1.0);
}

TEST(BeatLine, CommentOnlyLineTakesTheTrimmedTextAndNothingElse)
{
    BeatLine line;
    // A line starting with // becomes a comment-only line. The text after the slashes is trimmed
    // of blanks and tabs at both ends, and every other field keeps its default.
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
    // Each text is tried as details and as comment in every pairing. These include quotes at
    // either end, a lone quote, commas and non-ASCII bytes, and quoting must never shift a column.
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

TEST(BeatLine, LineBreaksInsideFieldsAreWrittenAsBlanks)
{
    // Each of CR LF, CR and LF is one blank; the model keeps its text.
    const struct { const char* text; const char* written; } cases[] = {
        {"12\r2", "12 2"},        {"a\r\nb", "a b"}, {"a\n\rb", "a  b"}, {"a\r\rb", "a  b"},
        {"\nx", "\" x\""},      {"x\r\n", "\"x \""}, {"a,\nb", "\"a, b\""}, {"say \"hi\"\r", "\"say \"\"hi\"\" \""},
    };
    for (const auto& c : cases) {
        // Each free-text field, reached through a member pointer, gets the same case.
        for (std::string BeatLine::*field : {&BeatLine::Levels, &BeatLine::EventType, &BeatLine::Details,
                                             &BeatLine::Comment}) {
            BeatLine line;
            line.SetBeatHundredth(400);
            line.*field = c.text;
            const std::string saved = line.Save();
            // The saved text must hold no CR or LF, so that one saved line stays one line of text.
            EXPECT_EQ(saved.find_first_of("\r\n"), std::string::npos) << testing::PrintToString(saved);
            EXPECT_NE(saved.find(c.written), std::string::npos) << testing::PrintToString(saved);
            EXPECT_EQ(line.*field, c.text);
        }
    }
    BeatLine line;
    line.SetBeatHundredth(400);
    line.Levels = "12\r2";
    line.Comment = "x\r\n";
    // The levels become 12 2 without quotes, the empty type leaves an empty column, and the
    // comment is quoted for its trailing blank.
    EXPECT_EQ(line.Save(), "2,1,12 2,,0,0,,\"x \"");
}

TEST(BeatLine, BlanksAtTheEndsOfAFieldAreWrittenQuoted)
{
    const struct { const char* comment; const char* written; } cases[] = {
        {" c ", "2,1,1,Bash,0,0,,\" c \""},  {"c\t", "2,1,1,Bash,0,0,,\"c\t\""},
        {"\tc", "2,1,1,Bash,0,0,,\"\tc\""}, {" ", "2,1,1,Bash,0,0,,\" \""},
        // Blanks and tabs inside a field change nothing.
        {"a b", "2,1,1,Bash,0,0,,a b"},      {"a\tb", "2,1,1,Bash,0,0,,a\tb"},
    };
    // A blank or tab at either end of a field forces quotes, so that Load, which keeps such
    // blanks, returns the field unchanged.
    for (const auto& c : cases) {
        BeatLine line;
        line.SetBeatHundredth(400);
        line.Levels = "1";
        line.EventType = "Bash";
        line.Comment = c.comment;
        EXPECT_EQ(line.Save(), c.written);
        BeatLine read;
        read.Load(line.Save());
        EXPECT_EQ(read.Comment, c.comment);
    }
}

TEST(BeatLine, OverlapsLevelsWhenAnyLevelIsShared)
{
    // Levels are compared character by character: any level in common counts, order doesn't
    // matter, and an empty string overlaps nothing.
    BeatLine line;
    line.Levels = "34";
    EXPECT_TRUE(line.OverlapsLevels("13"));
    EXPECT_TRUE(line.OverlapsLevels("31"));
    EXPECT_TRUE(line.OverlapsLevels("4"));
    EXPECT_FALSE(line.OverlapsLevels("12"));
    EXPECT_FALSE(line.OverlapsLevels(""));
}

// Plain lines (no quotes, plain numbers) are read and written directly, the
// rest the general way; the result must be exactly the general way's, also
// for lines at the edge of "plain".
TEST(BeatLine, LoadOfPlainLinesAgreesWithTheGeneralRules)
{
    // Edge cases of plain: negative zero, too few or too many columns, signs, blanks, hex,
    // exponents, numbers out of range, nan and inf. Also a quoted field, comment-only lines,
    // non-ASCII text and a different separator.
    const char* const lines[] = {
        "1,1,1234,Slice,5,90,,",
        "12,2.5,13,Bash,3,0,Hold,Nice one",
        "-3,-0.5,1,Bash,-2,-45,,",
        "-0,-0.0,1,Bash,-0,-0,,",
        "0,0,,,,,,",
        "1,1.6600000000000001,1,Bash,1,0,,",
        "1,0.1,1,Slice,1,0",
        "1,4.99",
        "2.9,1,1,Bash,2.9,45.7,,",
        "1,123456789012345,1,Bash,123456789012345,1,,",
        "1234567890123456,1,1,Bash,1,0,,",
        "99999999999999999999,1e400,1,Bash,1,0,,",
        "abc",
        "1,1.",
        "1,.5",
        "1,+1,1,Bash,+3,0,,",
        "1, 1,1,Bash, 3,0,,",
        "1,1e2,1,Bash,1,0,,",
        "1,1.5e1,1,Bash,1,0,,",
        "1,0x10,1,Bash,1,0,,",
        "1,1.25x,1,Bash,1x,0,,",
        "1,inf,1,Bash,nan,0,,",
        "1,1,1,Bash,1,0,,,extra,more",
        "1,1,1,Bash",
        "1,1,\"1,2\",Bash,1,0,,",
        "1,1,1,Bash,1,0,\"say \"\"x\"\"\",",
        "//",
        "// Intro, part 2",
        "1,1,1,Bash,1,0,a b , c",
        "1,1,1,Bash,1,0,,caf\xC3\xA9",
        ",,,,,,,",
        "1;1;1;Bash",
    };
    std::vector<std::string> all(std::begin(lines), std::end(lines));
    // A quote or a comma at every place of a line longer than the steps in
    // which plain lines are scanned.
    const std::string plain = "12,2.5,13,Bash,3,0,Hold,Nice one";
    // Every insertion point from before the first character to after the last is tried.
    for (size_t at = 0; at <= plain.size(); ++at) {
        all.push_back(plain.substr(0, at) + "\"" + plain.substr(at));
        all.push_back(plain.substr(0, at) + "," + plain.substr(at));
    }
    for (const std::string& text : all) {
        SCOPED_TRACE(text);
        BeatLine got;
        got.Load(text);
        const BeatLine expected = GeneralBeatLine::Load(text);
        EXPECT_EQ(got.Measure, expected.Measure);
        EXPECT_EQ(got.BeatInMeasure, expected.BeatInMeasure);
        // EXPECT_EQ treats 0.0 and −0.0 as equal, so the sign of zero is checked separately.
        EXPECT_EQ(std::signbit(got.BeatInMeasure), std::signbit(expected.BeatInMeasure));
        EXPECT_EQ(got.Levels, expected.Levels);
        EXPECT_EQ(got.EventType, expected.EventType);
        EXPECT_EQ(got.Position, expected.Position);
        EXPECT_EQ(got.Rotation, expected.Rotation);
        EXPECT_EQ(got.Details, expected.Details);
        EXPECT_EQ(got.Comment, expected.Comment);
    }
}

TEST(BeatLine, SaveOfPlainLinesAgreesWithTheGeneralRules)
{
    // The beats cover integers near and past 32 bits, doubles whose ten-digit text differs from
    // their shortest text, negative zero, a subnormal, nan and inf.
    const double beats[] = {1, 4, 999999999, -999999999, 1e9, -1e9, 4294967296.0, 1.25, 1.3299999999999983, 1.6600000000000001, 4.99, -0.0, 0, 1e-7, 1e20,
                            123456.78901234, -2.5, 1e-320, 0.30000000000000004, 99999.999995,
                            std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    const int64_t numbers[] = {std::numeric_limits<int64_t>::min(), -1, 0, 7, std::numeric_limits<int64_t>::max()};
    const char* const texts[] = {"", "1234", "a,b", "say \"hi\"", " padded ", "caf\xC3\xA9"};
    // n varies the text fields across all 660 combinations, so both quoted and bare forms reach
    // every column.
    int n = 0;
    for (double beat : beats) {
        for (int64_t number : numbers) {
            for (const char* text : texts) {
                BeatLine line;
                line.Measure = number;
                line.BeatInMeasure = beat;
                // Every third line gets levels of 12; the others get text after a leading 1 and
                // comma, which always needs quotes.
                line.Levels = n % 3 == 0 ? "12" : "1," + std::string(text);
                line.EventType = n % 2 ? "Bash" : text;
                // Negating INT64_MIN would overflow, so that case uses position 0.
                line.Position = number == std::numeric_limits<int64_t>::min() ? 0 : -number;
                line.Rotation = number / 3;
                line.Details = text;
                line.Comment = n % 4 ? text : "x";
                ++n;
                EXPECT_EQ(line.Save(), GeneralBeatLine::Save(line));
            }
        }
    }
}
