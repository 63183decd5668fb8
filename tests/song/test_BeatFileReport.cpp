/*
 * Tests the report that reading a beat file fills in: for each reason a line would not survive a
 * save, or may not mean what its author meant, how many lines and which. The first test reads
 * sample texts with a report, then saves the song it got and reads that text again with a fresh
 * report, so it checks both what the file draws and what a saved file still draws. The second
 * fills reports by hand with Add and checks the wording, counts and grouping of Message. Summary
 * turns a report into one short string so that each expectation fits on a line.
 */
#include "BeatFileReport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "BeatFile.h"
#include "Text.h"

namespace {

// The header as a line of its own, so that a case can put it before its beat lines or leave it
// out.
const std::string Header = std::string(BeatFileHeader) + "\n";

// "NoLevels 2: 3 5;" for each reason that has lines: how many, then the first line numbers.
std::string Summary(const BeatFileReport& report)
{
    // Summary looks a name up by the reason's number, so these must stand in the enum's order; the
    // static_assert below checks only that there are as many.
    static const char* const names[] = {"NotABeatLine",  "NoLevels",   "ExtraFields",  "UnreadNumber",
                                        "SecondComment", "StrayQuote", "BlanksAround", "NoRow"};
    static_assert(std::size(names) == BeatFileReport::ReasonCount);
    std::string out;
    // Reasons are walked by their number, so the summary lists them in enum order whatever order
    // the lines came in.
    for (int reason = 0; reason < BeatFileReport::ReasonCount; ++reason) {
        const auto r = static_cast<BeatFileReport::Reason>(reason);
        // Reasons without lines are left out, so a file with nothing to tell summarizes to the
        // empty string.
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
    // saved: what the file that a save makes of it reads with. Lines read
    // without a word save to a file read without a word; the save writes
    // every line it keeps so that it reads back as the model held it, and
    // only what the model itself holds (blanks, beats without rows) is told again.
    const struct { const char* name; std::string text; std::string expected; std::string saved = ""; } cases[] = {
        {"a file as the editor writes it",
         Header + "1,1,1234,Slice,5,90,,\"Intro, soft\"\n1,1,12,Bash,6,0,,\n2,3.5,1,Throw,13,0,\"say \"\"hi\"\"\",\n"
                  "2,4,1,Bash,1,0,\"\"\"\",\" a, \"\"b\"\" \"\n2,4.25,1,Bash,1,0,\"\",\"\"\"\"\"\"\"\"\n",
         ""},
        {"beats that no row shows: written-out thirds and eighths, before the first beat, far beyond",
         Header + "1,1.667,1,Bash,1,0,,\n1,2.125,1,Bash,2,0,,\n1,1.33,1,Bash,3,0,,\n1,1.6600000000000001,1,Bash,4,0,,\n"
                  "0,4,1,Bash,5,0,,\n1,4.99,1,Bash,6,0,,\n-30000000000000000,1,1,Bash,1,0,,\n"
                  "9223372036854775807,1,1,Bash,1,0,,\n,,1,Bash,,,,\n",
         "NoRow 7: 2 3 6 7 8;", "NoRow 7: 2 3 4 7 8;"},
        {"double quotes that change how a line reads",
         Header + "1,1,1234,Bash,6,0,12\" ramp,Intro\n1,2,12\"34,Bash,7,0,,two\n1,3,1,Bash,1,0,say \"\"hi\"\",\n"
                  "1,4,1,\"Bash,1,0,,\n2,1,1,Bash,1,0,\"a\"b,\n2,2,1,Bash,1,0,,\"c\n2,3,1,Bash,1,0,,\"\"\"\n",
         "StrayQuote 7: 2 3 4 5 6;"},
        {"double quotes that change nothing, and the editor's own quoting of any field",
         Header + "1,1,1,Bash,1,0,say \"hi\",\n1,2,1,Bash,1,0,,a 12\" ramp\n1,3,1,Bash,1,0,,5\"\n"
                  "\"1\",\"4\",\"1\",\"Bash\",\"1\",\"0\",\"x, \"\"y\"\"\",\"\"\n",
         ""},
        {"blanks around the levels or the event type",
         Header + "1,1, 1234, Bash, 6, 0, , Intro\n1,2,12 ,Bash,1,0,,\n1,3,1,Bash\t,1,0,,\n1,4,\" 1\",Bash,1,0,,\n"
                  "2,1,1,Bash,1,0, details , and a comment\n",
         "BlanksAround 4: 2 3 4 5;", "BlanksAround 4: 2 3 4 5;"},
        {"notes", Header + "TODO: check the chorus\n// note\n1,1,1,Bash,1,0,,\nnan,1,1,Bash,1,0,,\n",
         "NotABeatLine 3: 2 3 5;", "NoRow 1: 2;"},
        {"no levels", Header + "1,1,,Bash,1,0,,\n1,2,1,Bash,1,0,,\n1,3\n", "NoLevels 2: 2 4;"},
        {"fields after the eighth",
         Header + "1,1,1,Bash,1,0,,hello, world\n1,2,1,Bash,1,0,,\"a\",\"b\"\n1,3,1,Bash,1,0,,,,,x\n",
         "ExtraFields 3: 2 3 4;"},
        {"empty fields after the eighth lose nothing", Header + "1,1,1,Bash,1,0,,c,,\n1,2,1,Bash,1,0,\"d\",, \t,\n", ""},
        {"numbers that do not read as written",
         Header + "1,0x3,1,Bash,1,0,,\n1,nan,1,Bash,2,0,,\n1,1e400,1,Bash,3,0,,\n1.5,1,1,Bash,4,0,,\n"
                  "1,1,1,Bash,2.5,0,,\n1,1,1,Bash,1,1e30,,\n1,1,1,Bash,1,9 0,,\n",
         "UnreadNumber 7: 2 3 4 5 6;", "NoRow 3: 2 3 4;"},
        {"numbers in every form that reads as written",
         Header + "+1,2.25e0,1,Bash, 3 ,-45,,\n\"2\",.5,1,Bash,1.0,0,,\n,,1,Bash,,,,\n1,1.333333333333,1,Bash,1,0,,\n",
         "NoRow 1: 4;", "NoRow 1: 2;"},  // empty numbers read as 0: measure 0
        {"a second comment at a beat, wherever its lines stand",
         Header + "1,1,1,Bash,1,0,,a\n2,1,1,Bash,1,0,,x\n1,1,2,Bash,2,0,,b\n1,1,3,Bash,3,0,,\n", "SecondComment 1: 4;"},
        {"a later line's comment at a beat whose first line has none", Header + "1,1,1,Bash,1,0,,\n1,1,2,Bash,2,0,,b\n",
         ""},
        {"the comment of a line without levels is the first of its beat",
         Header + "1,1,,Bash,1,0,,a\n1,1,2,Bash,2,0,,b\n", "NoLevels 1: 2; SecondComment 1: 3;"},
        {"a first line that is neither the header nor a beat line", "TODO: header\n1,1,1,Bash,1,0,,\n",
         "NotABeatLine 1: 1;"},
        {"the header in any case, after empty lines, and again further down",
         "\n " + Text::Lower(Header) + "1,1,1,Bash,1,0,,\n" + Header, ""},
        {"each line counts once, under its first reason",
         Header + "x,1,,Bash,1,0,,,,y\n1,1,,Bash,1,0,,,,y\n1,nan,1,Bash,1,0,,,,y\n1,nan,1,Bash,1,0,,y\n"
                  "1,0,1,Bash,1,0,,z\n1,1.667, 1,Bash,1,0,\"a\"b,\n1,1.667, 1,Bash,1,0,,\n1,1.667,1,Bash,1,0,,\n",
         "NotABeatLine 1: 2; NoLevels 1: 3; ExtraFields 1: 4; UnreadNumber 1: 5; SecondComment 1: 6; StrayQuote 1: 7; "
         "BlanksAround 1: 8; NoRow 1: 9;",
         "BlanksAround 2: 5 6; NoRow 4: 2 3 4 7;"},
        {"line numbers count every line ending", Header + "\r\n\r1,1,,Bash,1,0,,\r\n", "NoLevels 1: 4;"},
    };
    // Each case is read twice. The first read is of the text as given. The second is of the text
    // the save writes, and its expectation is empty unless the case names one.
    for (const auto& c : cases) {
        BeatFileReport report;
        // The report is filled by the same read that builds the song, so a report cannot be had
        // without reading the lines.
        SongLines lines = ParseBeatText(c.text, &report);
        EXPECT_EQ(Summary(report), c.expected) << c.name;
        BeatFileReport again;
        // The saved text is read into a fresh report so that nothing from the first read carries
        // over. Where the model keeps what was odd, such as blanks around the levels, the saved
        // file draws the same reason again.
        ParseBeatText(BeatFileText(lines), &again);
        EXPECT_EQ(Summary(again), c.saved) << c.name;
    }
}

// Reports are built with Add alone, so the wording is tested apart from how a file is read.
TEST(BeatFileReport, TheMessageSaysHowManyLinesWhichAndWhy)
{
    BeatFileReport report;
    // An empty report gives an empty message, which a caller can take as nothing to show.
    EXPECT_EQ(report.Message("/s/Song-beatdata.csv"), "");

    report.Add(BeatFileReport::UnreadNumber, 4);
    EXPECT_EQ(report.Message("/s/Song-beatdata.csv"),
              "The beat file \"/s/Song-beatdata.csv\" has 1 line that the next save will not keep as it is:\n\n"
              "Line 4: a number that does not read as written (such as 0x3, nan, 1e400, or a fraction where a whole "
              "number belongs); it is saved as it reads.\n\n"
              "To keep the file as it is, close the song without saving.");

    // A new report is assigned to start over from no lines.
    report = BeatFileReport();
    report.Add(BeatFileReport::NotABeatLine, 3);
    report.Add(BeatFileReport::NotABeatLine, 7);
    report.Add(BeatFileReport::NoLevels, 9);
    // Seven lines for one reason, 10 to 16: the message names the first five and then "and 2
    // more".
    for (int64_t line = 10; line <= 16; ++line)
        report.Add(BeatFileReport::SecondComment, line);
    report.Add(BeatFileReport::ExtraFields, 20);
    // Count without a reason totals every reason: 2 + 1 + 7 + 1 = 11.
    EXPECT_EQ(report.Count(), 11);
    // ExtraFields was added after SecondComment, yet it is listed before it, so the groups follow
    // reason order. Two lines are joined with "and"; more are separated by commas.
    EXPECT_EQ(report.Message("/s/Song-beatdata.csv"),
              "The beat file \"/s/Song-beatdata.csv\" has 11 lines that the next save will not keep as they are:\n\n"
              "Lines 3 and 7: not a beat line.\n"
              "Line 9: no levels; such a line is dropped.\n"
              "Line 20: more than eight fields; only the first eight are kept.\n"
              "Lines 10, 11, 12, 13, 14 and 2 more: a second comment at a beat that has one; only the first is kept.\n\n"
              "To keep the file as it is, close the song without saving.");

    // Lines a save keeps as they read, but that the author may not have meant so.
    report = BeatFileReport();
    // Only the line without levels is lost. The other four go in a second paragraph of lines that
    // a save keeps as they read, again in reason order: StrayQuote, BlanksAround, NoRow.
    report.Add(BeatFileReport::NoLevels, 2);
    report.Add(BeatFileReport::NoRow, 3);
    report.Add(BeatFileReport::StrayQuote, 4);
    report.Add(BeatFileReport::NoRow, 5);
    report.Add(BeatFileReport::BlanksAround, 6);
    EXPECT_EQ(report.Message("/s/Song-beatdata.csv"),
              "The beat file \"/s/Song-beatdata.csv\" has 1 line that the next save will not keep as it is:\n\n"
              "Line 2: no levels; such a line is dropped.\n\n"
              "It also has 4 lines that may not mean what you intended; a save keeps them as they read:\n\n"
              "Line 4: a double quote that joins the fields after it into one or is not read as written; to hold "
              "quotes or commas, a field is quoted whole, with each quote inside it doubled (such as \"12\"\" ramp, "
              "fast\").\n"
              "Line 6: blanks around the levels or the event type, which are read with the blanks (\" Bash\" is not "
              "the event type Bash).\n"
              "Lines 3 and 5: at a beat that no row shows (such as 1.667 or 2.125, or before the first beat); the game "
              "plays such a line, but the timeline does not show it and the target sounds do not play it.\n\n"
              "To keep the file as it is, close the song without saving.");

    // A save writes lines at beats without rows as they were: nothing to keep from it.
    report = BeatFileReport();
    // With NoRow lines alone there is nothing a save would change, so the message has only the
    // second paragraph, in the singular, and ends without the advice to close without saving.
    report.Add(BeatFileReport::NoRow, 7);
    EXPECT_EQ(report.Message("/s/Song-beatdata.csv"),
              "The beat file \"/s/Song-beatdata.csv\" has 1 line that may not mean what you intended; a save keeps "
              "it as it reads:\n\n"
              "Line 7: at a beat that no row shows (such as 1.667 or 2.125, or before the first beat); the game plays "
              "such a line, but the timeline does not show it and the target sounds do not play it.");
    // Once a BlanksAround line is added as well, the closing advice is back in the message.
    report.Add(BeatFileReport::BlanksAround, 8);
    EXPECT_NE(report.Message("/s/Song-beatdata.csv").find("\n\nTo keep the file as it is, close the song without saving."),
              std::string::npos);
}
