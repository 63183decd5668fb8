#include "ArrayUtils.h"
#include "DictionaryUtils.h"
#include "SplitReference.h"
#include "StringUtils.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <vector>

using Fields = std::vector<std::string>;

TEST(StringUtils, SuffixAndPrefixTestsIgnoreCaseAndNeverMatchLongerPieces)
{
    EXPECT_EQ(StringUtils::Chop("x.mp3", ".mp3"), "x");
    EXPECT_EQ(StringUtils::Chop("x.mp3.mp3", ".mp3"), "x.mp3");
    EXPECT_EQ(StringUtils::Chop("Song.MP3", ".mp3"), "Song");
    EXPECT_EQ(StringUtils::Chop("x.wav", ".mp3"), "x.wav");
    EXPECT_EQ(StringUtils::Chop("x.wav", ""), "x.wav");
    EXPECT_EQ(StringUtils::Chop("mp3", "x.mp3"), "mp3");

    EXPECT_TRUE(StringUtils::Contains("", ""));
    EXPECT_TRUE(StringUtils::Contains("abc", ""));
    EXPECT_FALSE(StringUtils::Contains("", "a"));
    EXPECT_TRUE(StringUtils::Contains("1234", "3"));
    EXPECT_TRUE(StringUtils::Contains("Folder.SONG", ".song"));

    EXPECT_TRUE(StringUtils::StartsWith("abc", ""));
    EXPECT_TRUE(StringUtils::StartsWith("BPM: 140", "bpm"));
    EXPECT_FALSE(StringUtils::StartsWith("ab", "abc"));
    EXPECT_TRUE(StringUtils::EndsWith("abc", ""));
    EXPECT_TRUE(StringUtils::EndsWith("x.Song", ".song"));
    EXPECT_FALSE(StringUtils::EndsWith("ab", "xab"));
}

TEST(StringUtils, InStrQuotedSkipsQuotedStretches)
{
    const struct { int64_t start; const char* text; const char* find; int64_t expected; } cases[] = {
        {1, "a,\"b,c\",d", ",", 2},
        {3, "a,\"b,c\",d", ",", 8},   // the comma at 5 is inside the stretch 3..7
        {1, "a\"b,c", ",", 0},        // the stretch opened at 2 never closes
        {1, "abc", ",", 0},
        {1, "\"a\"\"b,c\",d", ",", 9}, // a doubled quote keeps the comma inside
        {0, "a,b", ",", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringUtils::InStrQuoted(c.start, c.text, c.find), c.expected) << c.text << " from " << c.start;
}

TEST(StringUtils, SplitQuotedHonoursQuotes)
{
    const struct { const char* text; Fields expected; } cases[] = {
        {"abc", {"abc"}},
        {"", {""}},
        {"a,,b,", {"a", "", "b", ""}},
        {"1,\"x,y\",z", {"1", "x,y", "z"}},
        {"1,\"x,y", {"1", "x,y"}},           // an unclosed stretch takes the rest
        {"a\"\"b,c", {"a\"b", "c"}},
        {"a,\"", {"a", ""}},                 // a lone quote becomes empty
        {"a\"\"\"b,c", {"a\"\"b,c"}},        // odd quote leaves the stretch open; three become two
        {"\"\"\"\",x", {"\"", "x"}},         // a wrapped doubled quote
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringUtils::SplitQuoted(c.text, ",", true), c.expected) << c.text;

    EXPECT_EQ(StringUtils::SplitQuoted("1,\"x,y\",z", ",", false), (Fields{"1", "\"x,y\"", "z"}));
}

namespace {

void ExpectSameSplits(const std::string& text, const std::string& separator)
{
    SCOPED_TRACE(testing::PrintToString(text) + " at " + testing::PrintToString(separator));
    for (const bool unquote : {false, true}) {
        const Fields expected = SplitReference::SplitQuoted(text, separator, unquote);
        ASSERT_EQ(StringUtils::SplitQuoted(text, separator, unquote), expected);
        // Fewer fields: exactly the first ones of the whole split.
        for (size_t most = 1; most <= expected.size() + 1; ++most) {
            const Fields first(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(std::min(most, expected.size())));
            ASSERT_EQ(StringUtils::SplitQuoted(text, separator, unquote, most), first) << most << " fields";
        }
    }
    for (int64_t start = 0; start <= static_cast<int64_t>(text.size()) + 2; ++start)
        ASSERT_EQ(StringUtils::InStrQuoted(start, text, separator), SplitReference::InStrQuoted(start, text, separator))
            << "from " << start;
}

}  // namespace

TEST(StringUtils, SplitAgreesWithTheReferenceOnEveryLine)
{
    const char* const lines[] = {
        "", ",", "\"", "\"\"", ",\"", "\",", "a,b", "a,\"b,c\",d", "a\"b,c", "1,\"x,y", "\"\"\"\",x",
        "a\"\"\"b,c", "1,1,1,Bash,1,0,,\"say \"\"hi\"\", go\"", "\",\",\",\"", "a,,\"\",,b\"", "x\"y\"z,w",
    };
    for (const char* line : lines)
        for (const char* separator : {",", ",\"", "\",", "ab", "AB", ""})
            ExpectSameSplits(line, separator);

    // Random lines over the characters that matter, with separators that
    // overlap quotes and letters in either case.
    std::mt19937 random(4711);
    const std::string alphabet = ",\",\"aAb ";
    for (int n = 0; n < 20000; ++n) {
        std::string line;
        for (int length = static_cast<int>(random() % 24); length > 0; --length)
            line += alphabet[random() % alphabet.size()];
        static const char* const separators[] = {",", ",", ",", "\",", ",\"", "ab", "a"};
        ExpectSameSplits(line, separators[random() % 7]);
    }
}

TEST(StringUtils, JoinQuotedWrapsOnlyFieldsThatNeedIt)
{
    EXPECT_EQ(StringUtils::JoinQuoted({"1", "x,y", "z"}, ","), "1,\"x,y\",z");
    EXPECT_EQ(StringUtils::JoinQuoted({}, ","), "");
    EXPECT_EQ(StringUtils::JoinQuoted({""}, ","), "");
    EXPECT_EQ(StringUtils::JoinQuoted({"", ""}, ","), ",");
    // A field with a quote is wrapped and its quotes doubled, so it reads back.
    EXPECT_EQ(StringUtils::JoinQuoted({"a", "say \"hi\""}, ","), "a,\"say \"\"hi\"\"\"");
    EXPECT_EQ(StringUtils::JoinQuoted({"\""}, ","), "\"\"\"\"");
    // A blank or tab at either end is wrapped, so that trimming a line cannot
    // take it; one inside is not.
    EXPECT_EQ(StringUtils::JoinQuoted({"1", " c ", "a\t", "\tb", " "}, ","), "1,\" c \",\"a\t\",\"\tb\",\" \"");
    EXPECT_EQ(StringUtils::JoinQuoted({"a b", "a\tb", ""}, ","), "a b,a\tb,");
}

TEST(StringUtils, EveryFieldSurvivesJoinThenSplit)
{
    const Fields nasty = {
        "", "plain", "a,b", ",", ",,", " spaced , out ", "\"", "\"\"", "\"\"\"", "\"lead", "trail\"",
        "\"wrapped\"", "say \"hi\", then go", "\",\"", "a\"b,c\"d", "\"a,b", "a,b\"", "x\"\"y",
        "ünïcödé, \"ja\"", "tab\there",
    };
    // Each nasty field alone, between others, and all at once.
    // The editor's own quoting is never taken for a quote that changes the reading.
    for (const std::string& field : nasty) {
        const Fields fields = {"1", field, "z", field};
        const std::string joined = StringUtils::JoinQuoted(fields, ",");
        EXPECT_EQ(StringUtils::SplitQuoted(joined, ",", true), fields) << field;
        EXPECT_FALSE(StringUtils::QuotesChangeReading(joined, ",")) << joined;
    }
    EXPECT_EQ(StringUtils::SplitQuoted(StringUtils::JoinQuoted(nasty, ","), ",", true), nasty);
    EXPECT_FALSE(StringUtils::QuotesChangeReading(StringUtils::JoinQuoted(nasty, ","), ","));
}

TEST(StringUtils, QuotesThatChangeHowALineReadsAreTold)
{
    const struct { const char* line; bool changes; } cases[] = {
        // A quote that joins fields: the rest of the line, or up to a later quote.
        {"1,1,1234,Bash,6,0,12\" ramp,Intro", true},
        {"1,2,12\"34,Bash,7,0,,two", true},
        {"a,b\"c,d\"e,f", true},
        // A quote that is not read as written: a leading one goes, two become one.
        {"a,\"bc", true},
        {"a,\"b\"c", true},
        {"a,say \"\"hi\"\"", true},
        {"a,\"\"\"", true},
        {"a,\"", true},
        {"a,\"b\"\"", true},
        // Quotes read as the characters they are.
        {"a,say \"hi\",b", false},
        {"a,12\" ramp", false},
        {"a,5\"", false},
        {"no quote, at all", false},
        {"", false},
        // The editor's quoting: a whole field, quotes inside doubled.
        {"\"1\",\"Bash\",\"\",\"x, \"\"y\"\"\",\"\"\"\"", false},
        {"a,\"b\"\",c\"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringUtils::QuotesChangeReading(c.line, ","), c.changes) << c.line;
}

TEST(StringUtils, SplitToValReadsEachPiece)
{
    EXPECT_EQ(StringUtils::SplitToVal("0.5;1.0;x", ";"), (std::vector<double>{0.5, 1.0, 0.0}));
    EXPECT_EQ(StringUtils::SplitToVal(" 1; 2.5;;", ";"), (std::vector<double>{1.0, 2.5, 0.0, 0.0}));
    EXPECT_EQ(StringUtils::SplitToVal("7", ";"), (std::vector<double>{7.0}));
    EXPECT_TRUE(StringUtils::SplitToVal("", ";").empty());
}

TEST(StringUtils, LineEndingIsTheFirstOneFound)
{
    const struct { std::string text; std::string expected; } cases[] = {
        {"a\r\nb", "\r\n"}, {"a\nb\r\n", "\n"}, {"a\rb", "\r"}, {"a\r", "\r"},
        {"a\r\n", "\r\n"}, {"abc", "\n"}, {"", "\n"}, {"\n\r", "\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringUtils::LineEnding(c.text), c.expected);
}

TEST(StringUtils, OneLineTurnsEachLineBreakAndNulIntoOneBlank)
{
    using namespace std::string_literals;
    const struct { std::string text; std::string expected; } cases[] = {
        {"a\0b"s, "a b"}, {"\r\0\n"s, "   "},
        {"a\r\nb", "a b"}, {"a\nb", "a b"}, {"a\rb", "a b"}, {"a\n\rb", "a  b"},
        {"a\r\n\r\nb\r", "a  b "}, {"\n", " "}, {"", ""}, {"no break, \"quoted\"", "no break, \"quoted\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringUtils::OneLine(c.text), c.expected) << c.text;
}

TEST(ArrayAndDictionaryUtils, MembershipAndKeys)
{
    EXPECT_FALSE(ArrayUtils::Contains({}, 0));
    EXPECT_TRUE(ArrayUtils::Contains({25, 50, 75}, 50));
    EXPECT_FALSE(ArrayUtils::Contains({25, 50, 75}, 33));

    EXPECT_TRUE(DictionaryUtils::IntegerKeys(std::map<int64_t, int>{}).empty());
    const std::map<int64_t, std::string> d = {{400, "b"}, {-500, "a"}, {33, "c"}};
    EXPECT_EQ(DictionaryUtils::IntegerKeys(d), (std::vector<int64_t>{-500, 33, 400}));
}
