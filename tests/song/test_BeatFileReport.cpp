#include "BeatFileReport.h"

#include <gtest/gtest.h>

#include <string>

#include "BeatFile.h"
#include "Text.h"

namespace {

const std::string Header = std::string(BeatFileHeader) + "\n";

// "NoLevels 2: 3 5;" for each reason that has lines: how many, then the first line numbers.
std::string Summary(const BeatFileReport& report)
{
    static const char* const names[] = {"NotABeatLine", "NoLevels", "ExtraFields", "UnreadNumber", "SecondComment"};
    std::string out;
    for (int reason = 0; reason < BeatFileReport::ReasonCount; ++reason) {
        const auto r = static_cast<BeatFileReport::Reason>(reason);
        if (report.Count(r) == 0)
            continue;
        out += (out.empty() ? "" : " ") + std::string(names[reason]) + " " + Text::FromInt(report.Count(r)) + ":";
        for (const int64_t line : report.FirstLines(r))
            out += " " + Text::FromInt(line);
        out += ";";
    }
    return out;
}

}  // namespace

TEST(BeatFileReport, TellsEachLineThatASaveWouldNotKeepAndWhy)
{
    const struct { const char* name; std::string text; std::string expected; } cases[] = {
        {"a file as the editor writes it",
         Header + "1,1,1234,Slice,5,90,,\"Intro, soft\"\n1,1,12,Bash,6,0,,\n2,3.5,1,Throw,13,0,\"say \"\"hi\"\"\",\n"
                  "-30000000000000000,1,1,Bash,1,0,,\n9223372036854775807,1,1,Bash,1,0,,\n",
         ""},
        {"notes", Header + "TODO: check the chorus\n// note\n1,1,1,Bash,1,0,,\nnan,1,1,Bash,1,0,,\n",
         "NotABeatLine 3: 2 3 5;"},
        {"no levels", Header + "1,1,,Bash,1,0,,\n1,2,1,Bash,1,0,,\n1,3\n", "NoLevels 2: 2 4;"},
        {"fields after the eighth",
         Header + "1,1,1,Bash,1,0,,hello, world\n1,2,1,Bash,1,0,,\"a\",\"b\"\n1,3,1,Bash,1,0,,,,,x\n",
         "ExtraFields 3: 2 3 4;"},
        {"empty fields after the eighth lose nothing", Header + "1,1,1,Bash,1,0,,c,,\n1,2,1,Bash,1,0,\"d\",, \t,\n", ""},
        {"numbers that do not read as written",
         Header + "1,0x3,1,Bash,1,0,,\n1,nan,1,Bash,2,0,,\n1,1e400,1,Bash,3,0,,\n1.5,1,1,Bash,4,0,,\n"
                  "1,1,1,Bash,2.5,0,,\n1,1,1,Bash,1,1e30,,\n1,1,1,Bash,1,9 0,,\n",
         "UnreadNumber 7: 2 3 4 5 6;"},
        {"numbers in every form that reads as written",
         Header + "+1,2.25e0,1,Bash, 3 ,-45,,\n\"2\",.5,1,Bash,1.0,0,,\n,,1,Bash,,,,\n1,1.333333333333,1,Bash,1,0,,\n", ""},
        {"a second comment at a beat, wherever its lines stand",
         Header + "1,1,1,Bash,1,0,,a\n2,1,1,Bash,1,0,,x\n1,1,2,Bash,2,0,,b\n1,1,3,Bash,3,0,,\n", "SecondComment 1: 4;"},
        {"the comment of a line without levels is the first of its beat",
         Header + "1,1,,Bash,1,0,,a\n1,1,2,Bash,2,0,,b\n", "NoLevels 1: 2; SecondComment 1: 3;"},
        {"a first line that is neither the header nor a beat line", "TODO: header\n1,1,1,Bash,1,0,,\n",
         "NotABeatLine 1: 1;"},
        {"the header in any case, after empty lines, and again further down",
         "\n " + Text::Lower(Header) + "1,1,1,Bash,1,0,,\n" + Header, ""},
        {"each line counts once, under its first reason",
         Header + "x,1,,Bash,1,0,,,,y\n1,1,,Bash,1,0,,,,y\n1,nan,1,Bash,1,0,,,,y\n1,nan,1,Bash,1,0,,y\n",
         "NotABeatLine 1: 2; NoLevels 1: 3; ExtraFields 1: 4; UnreadNumber 1: 5;"},
        {"line numbers count every line ending", Header + "\r\n\r1,1,,Bash,1,0,,\r\n", "NoLevels 1: 4;"},
    };
    for (const auto& c : cases) {
        BeatFileReport report;
        SongLines lines = ParseBeatText(c.text, &report);
        EXPECT_EQ(Summary(report), c.expected) << c.name;
        // What the save makes of it opens without a word.
        BeatFileReport again;
        ParseBeatText(BeatFileText(lines), &again);
        EXPECT_TRUE(again.Empty()) << c.name << ": " << Summary(again);
    }
}

TEST(BeatFileReport, TheMessageSaysHowManyLinesWhichAndWhy)
{
    BeatFileReport report;
    EXPECT_EQ(report.Message("/s/Song-beatdata.csv"), "");

    report.Add(BeatFileReport::UnreadNumber, 4);
    EXPECT_EQ(report.Message("/s/Song-beatdata.csv"),
              "The beat file \"/s/Song-beatdata.csv\" has 1 line that the next save will not keep as it is:\n\n"
              "Line 4: a number that does not read as written (such as 0x3, nan, 1e400, or a fraction where a whole "
              "number belongs); it is saved as it reads.\n\n"
              "To keep the file as it is, close the song without saving.");

    report = BeatFileReport();
    report.Add(BeatFileReport::NotABeatLine, 3);
    report.Add(BeatFileReport::NotABeatLine, 7);
    report.Add(BeatFileReport::NoLevels, 9);
    for (int64_t line = 10; line <= 16; ++line)
        report.Add(BeatFileReport::SecondComment, line);
    report.Add(BeatFileReport::ExtraFields, 20);
    EXPECT_EQ(report.Count(), 11);
    EXPECT_EQ(report.Message("/s/Song-beatdata.csv"),
              "The beat file \"/s/Song-beatdata.csv\" has 11 lines that the next save will not keep as they are:\n\n"
              "Lines 3 and 7: not a beat line.\n"
              "Line 9: no levels; such a line is dropped.\n"
              "Line 20: more than eight fields; only the first eight are kept.\n"
              "Lines 10, 11, 12, 13, 14 and 2 more: a second comment at a beat that has one; only the first is kept.\n\n"
              "To keep the file as it is, close the song without saving.");
}
