/*
 * Tests the clipboard text of the beat editor. Copy turns selected rows into beat-file lines and
 * adds anchor lines at a data-less first or last row, so that a paste keeps the selection's span.
 * SplitLines and LineFault check pasted text. PlanPaste works out where each line lands, and
 * ApplyPaste clears the covered keys for the pressed levels and then adds the lines.
 * ClearWholeRows, ClearRows and NoticeOfRowlessLines handle lines that sit between rows. The model
 * maps beat hundredths to LineArray: key 450 is 4.5 beats in, saved as measure 2, beat 1.5 with
 * four beats a measure.
 */
#include "ClipboardText.h"

#include "BeatFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "BeatFile.h"
#include "PeakHeap.h"
#include "Text.h"
#include "TimelinePlan.h"

namespace {

using Lines = std::map<int64_t, LineArray>;

// The key alone sets the line's measure and beat, so lineAt(450, "12", "Slice", 3, 90) saves as
// 2,1.5,12,Slice,3,90,,.
BeatLine lineAt(int64_t key, const std::string& levels, const std::string& type, int64_t position,
                int64_t rotation = 0, const std::string& details = "", const std::string& comment = "")
{
    BeatLine line;
    line.SetBeatHundredth(key);
    line.Levels = levels;
    line.EventType = type;
    line.Position = position;
    line.Rotation = rotation;
    line.Details = details;
    line.Comment = comment;
    return line;
}

// Appends to the LineArray of the line's key and creates it with that key when absent; try_emplace
// leaves an existing array and its address untouched.
void add(Lines& lines, const BeatLine& line)
{
    const int64_t key = line.BeatHundredth();
    lines.try_emplace(key, key).first->second.Append(line);
}

// The selected rows of the given keys, with their LineArrays where the model has one.
std::vector<CopyRow> rowsOf(Lines& lines, const std::vector<int64_t>& keys)
{
    std::vector<CopyRow> rows;
    for (int64_t key : keys) {
        const auto held = lines.find(key);
        // A key that the model lacks gives a row with no LineArray, which Copy treats as
        // data-less.
        rows.push_back(CopyRow{key, held == lines.end() ? nullptr : &held->second});
    }
    return rows;
}

// The keys of the rows that a rebuild gives a song of the given length.
std::vector<int64_t> rowKeysOf(Lines& lines, double lengthInBeats)
{
    std::vector<int64_t> keys;
    for (const PlannedRow& row : TimelinePlan::PlanRows(lengthInBeats, lines))
        keys.push_back(row.key);
    return keys;
}

// The selected rows among rowKeys as the window hands them over: each with
// the lines between it and the next row of the list.
std::vector<CopyRow> selectedIn(Lines& lines, const std::vector<int64_t>& rowKeys, const std::vector<int64_t>& keys)
{
    std::vector<CopyRow> rows;
    for (int64_t key : keys) {
        // The index of the selected key in rowKeys, or -1 when no row has it; EXPECT_GE reports a
        // selection that falls off the rows.
        const int64_t i = TimelinePlan::RowForBeat100(rowKeys, key);
        EXPECT_GE(i, 0) << key;
        // The next row in the list bounds the lines taken. The list's last row gets nullopt and so
        // takes every line after it.
        const size_t next = static_cast<size_t>(i) + 1;
        const auto held = lines.find(key);
        rows.push_back(CopyRow{key, held == lines.end() ? nullptr : &held->second,
                               ClipboardText::LinesBetweenRows(
                                   lines, key, next < rowKeys.size() ? std::optional<int64_t>(rowKeys[next]) : std::nullopt)});
    }
    return rows;
}

// Keys from..to (included) in steps of 50: the rows of beats without subdivisions.
std::vector<int64_t> halves(int64_t from, int64_t to)
{
    std::vector<int64_t> keys;
    for (int64_t key = from; key <= to; key += 50)
        keys.push_back(key);
    return keys;
}

// The paste of text at target as the window makes it: the rows it covers cleared whole.
ClipboardText::PastePlan pasteOnRows(const std::string& text, int64_t target, const std::string& levels,
                                     const std::vector<int64_t>& rowKeys)
{
    ClipboardText::PastePlan plan = ClipboardText::PlanPaste(text, target, levels);
    // Finds the first row key past the last landing key. When there is none, nullopt lets the
    // clearing reach every key after the paste.
    const auto after = std::upper_bound(rowKeys.begin(), rowKeys.end(), plan.end);
    ClipboardText::ClearWholeRows(plan, after == rowKeys.end() ? std::nullopt : std::optional<int64_t>(*after));
    return plan;
}

// The song model as "key: line" texts, an empty LineArray as "key: -".
std::vector<std::string> dump(const Lines& lines)
{
    std::vector<std::string> out;
    for (const auto& [key, array] : lines) {
        // An array emptied by a paste or a clear stays in the map; printing it as "-" lets the
        // tests see this.
        if (array.Items.empty())
            out.push_back(Text::FromInt(key) + ": -");
        for (const BeatLine& line : array.Items)
            out.push_back(Text::FromInt(key) + ": " + line.Save());
    }
    return out;
}

// An anchor at measure 2, beat 1 (key 400), with no levels or event type, standing for a selected
// row that holds no lines.
const std::string kAnchor400 = "2,1,,,0,0,,";
const std::string kSlice450 = "2,1.5,12,Slice,3,90,,";
// What Copy gives for rows 400 and 450 when only 450 holds a line.
const std::string kExample = kAnchor400 + "\n" + kSlice450;

}  // namespace

TEST(ClipboardCopy, TextOfTheSelectedRows)
{
    const BeatLine slice450 = lineAt(450, "12", "Slice", 3, 90);
    const BeatLine bash500 = lineAt(500, "1234", "Bash", 7);
    const BeatLine throw500 = lineAt(500, "4", "Throw", 14);
    // Each case gives the model's lines, the keys of the selected rows and the text Copy must
    // produce. Anchors appear only at a first or last selected row with no lines: row 200 gives
    // its start and end anchor, both at 1,3, while row 0 alone gives just one. Rows 433 and 466
    // show as beats 1.33 and 1.66 of measure 2.
    const struct {
        const char* what;
        std::vector<BeatLine> model;
        std::vector<int64_t> selected;
        std::string text;
    } cases[] = {
        {"the example: no lines at beat 4, a Slice at 4.5", {slice450}, {400, 450}, kExample},
        {"one data-less row of beat 2: start and end anchor", {}, {200}, "1,3,,,0,0,,\n1,3,,,0,0,,"},
        {"one data-less row of beat 0: one anchor", {}, {0}, "1,1,,,0,0,,"},
        {"first and last rows hold lines: no anchors",
         {slice450, bash500, throw500},
         {450, 466, 500},
         kSlice450 + "\n2,2,1234,Bash,7,0,,\n2,2,4,Throw,14,0,,"},
        {"only the middle row holds lines", {slice450}, {433, 450, 466}, "2,1.33,,,0,0,,\n" + kSlice450 + "\n2,1.66,,,0,0,,"},
        {"a data-less row after the lines", {slice450}, {450, 500}, kSlice450 + "\n2,2,,,0,0,,"},
    };
    for (const auto& c : cases) {
        Lines lines;
        for (const BeatLine& line : c.model)
            add(lines, line);
        EXPECT_EQ(ClipboardText::Copy(rowsOf(lines, c.selected)), c.text) << c.what;
    }
    // An empty selection gives empty text.
    EXPECT_EQ(ClipboardText::Copy({}), "");
}

TEST(ClipboardCopy, RowWithAnEmptyLineArrayCountsAsDataLess)
{
    Lines lines;
    // An array that exists but is empty counts like a missing one and still gets its anchor.
    lines.try_emplace(400, 400);
    add(lines, lineAt(450, "12", "Slice", 3, 90));
    EXPECT_EQ(ClipboardText::Copy(rowsOf(lines, {400, 450})), kExample);
}

TEST(ClipboardCopy, WritesEveryLevelAndCleansTheModel)
{
    Lines lines;
    BeatLine note;
    // Load reads a line that holds only a comment, so it has no levels.
    note.Load("// intro");  // comment-only: no levels
    note.SetBeatHundredth(800);
    note.EventType = "<Comment Only>";
    add(lines, note);
    add(lines, lineAt(800, "3", "Bash", 2));
    add(lines, lineAt(800, "", "Bash", 4, 0, "", "dropped with its line"));
    add(lines, lineAt(800, "14", "Slice", 5, 45));

    // The line with no levels is dropped along with its comment. The comment-only line's text is
    // carried by the Bash that follows it.
    EXPECT_EQ(ClipboardText::Copy(rowsOf(lines, {800})), "3,1,3,Bash,2,0,,intro\n3,1,14,Slice,5,45,,");
    // The clean-up happened in the song model itself.
    EXPECT_EQ(dump(lines), (std::vector<std::string>{"800: 3,1,3,Bash,2,0,,intro", "800: 3,1,14,Slice,5,45,,"}));
}

TEST(ClipboardPaste, SplitsAtEveryLineEnding)
{
    // Expected: the whole text is trimmed of white space at its two ends, then split at CRLF, at
    // CR alone or at LF alone. Inner empty and blank lines stay, and "\r\n\r" leaves one empty
    // line between its neighbours.
    const struct { std::string text; std::vector<std::string> lines; } cases[] = {
        {"", {}},
        {" \t\r\n \n", {}},
        {"a", {"a"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},        // the final line ending goes
        {"\r\n a\r\nb \r\n", {"a", "b"}},  // white space only at the ends of the whole text
        {"a\rb\rc", {"a", "b", "c"}},
        {"a\n\n  \nb", {"a", "", "  ", "b"}},
        {"a\nb\r\nc", {"a", "b", "c"}},
        {"a\r\n\rb", {"a", "", "b"}},
        {"1,1,1,Bash,3,0,,\r\n1,1,12\r2,1,1,Slice,4,90,,Go", {"1,1,1,Bash,3,0,,", "1,1,12", "2,1,1,Slice,4,90,,Go"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClipboardText::SplitLines(c.text), c.lines) << c.text;
}

TEST(ClipboardPaste, ExamplesLandWhereTheFirstLineMeetsTheSelection)
{
    // The offset is added to every key: target minus the first line's key. kExample, whose first
    // line is at 400, pasted onto 1000 gives 600, and its Slice lands on 1050, which is end, the
    // last landing key. When the last line comes before the first, end 600 lies before target
    // 1000.
    const struct {
        const char* what;
        std::string text;
        int64_t target;
        int64_t offset, end;
        std::vector<int64_t> keys;  // where the lines land, in order
    } cases[] = {
        {"the example onto beat 10", kExample, 1000, 600, 1050, {1000, 1050}},
        {"the example with no row selected", kExample, 0, -400, 50, {0, 50}},
        {"CRLF text with a final CRLF", kAnchor400 + "\r\n" + kSlice450 + "\r\n", 1000, 600, 1050, {1000, 1050}},
        {"CR text", kAnchor400 + "\r" + kSlice450, 1000, 600, 1050, {1000, 1050}},
        {"beats 4.5 and 5 onto 7.33", kSlice450 + "\n2,2,1,Bash,1,0,,", 733, 283, 783, {733, 783}},
        {"start and end anchors of beat 2 onto 3", "1,3,,,0,0,,\n1,3,,,0,0,,", 300, 100, 300, {300, 300}},
        {"an empty line is skipped", kAnchor400 + "\n\n" + kSlice450, 1000, 600, 1050, {1000, 1050}},
        {"mixed line endings", "1,1,1,Bash,3,0,,\r\n1,1,12,Throw\r2,1,1,Slice,4,90,,Go", 0, 0, 400, {0, 0, 400}},
        {"last line before the first", "3,1,1,Bash,1,0,,\n2,1,1,Bash,2,0,,", 1000, 200, 600, {1000, 600}},
    };
    for (const auto& c : cases) {
        // All four levels pressed; the source defaults, as in the other calls without it.
        const ClipboardText::PastePlan plan = ClipboardText::PlanPaste(c.text, c.target, "1234");
        EXPECT_FALSE(plan.nothingToPaste) << c.what;
        EXPECT_EQ(plan.target, c.target) << c.what;
        EXPECT_EQ(plan.offset, c.offset) << c.what;
        EXPECT_EQ(plan.end, c.end) << c.what;
        std::vector<int64_t> keys;
        for (const ClipboardText::PastedLine& pasted : plan.lines) {
            // The line itself moves where it lands: its measure and beat make
            // the expected key, counted here beat by beat.
            const double beats = static_cast<double>(pasted.line.Measure - 1) * 4.0 + (pasted.line.BeatInMeasure - 1.0);
            // Guards the index when the plan holds more lines than expected; the size comparison
            // at the end reports that case.
            if (keys.size() < c.keys.size()) {
                EXPECT_NEAR(beats * 100.0, static_cast<double>(c.keys[keys.size()]), 1e-6) << c.what;
            }
            // BeatInMeasure stays in [1, 5) after the move, so whole measures are carried by
            // Measure.
            EXPECT_GE(pasted.line.BeatInMeasure, 1.0) << c.what;
            EXPECT_LT(pasted.line.BeatInMeasure, 5.0) << c.what;
            keys.push_back(pasted.key);
        }
        EXPECT_EQ(keys, c.keys) << c.what;
    }
}

TEST(ClipboardPaste, NothingToPasteInEmptyOrWhiteText)
{
    // A plan with nothing to paste must leave the model untouched when it is applied.
    for (const std::string text : {"", "   ", "\r\n\r\n", "\t \n"}) {
        const ClipboardText::PastePlan plan = ClipboardText::PlanPaste(text, 400, "1234");
        EXPECT_TRUE(plan.nothingToPaste) << text;
        Lines lines;
        add(lines, lineAt(400, "1234", "Bash", 1));
        ClipboardText::ApplyPaste(plan, lines);
        EXPECT_EQ(dump(lines), std::vector<std::string>{"400: 2,1,1234,Bash,1,0,,"});
    }
}

TEST(ClipboardPaste, OnlyLinesShapedLikeBeatLinesArePasted)
{
    // The shared tail of the too-few-fields messages; the field count comes before it.
    const std::string tooFew = " fields, where a beat-file line has at least measure, beat, levels and event type";
    // What is wrong with a line, whichever program copied it; "" where it pastes.
    const struct {
        std::string line;
        std::string fault;
    } cases[] = {
        {kAnchor400, ""},
        {kSlice450, ""},
        {"1,1,,", ""},                               // the four fields, all that a line needs
        {" 2 ,\t1.5 ,12,Slice,3,90,,", ""},          // blanks around the numbers, as the reader allows
        {"-1,1e3,1,Bash,1,0,,", ""},
        {"+3,.5,1,Bash,1,0,,", ""},
        {"\"1\",\"2\",1,\"Slice\",3,90,,", ""},        // quoted fields
        {"1,1,\"12,34\",Throw,14,0,,", ""},
        {"1,1,1,Bash,3,0,\"a,b\",\"say \"\"hi\"\", ok\"", ""},
        {"1,1,1,Bash,3,0,,,extra,fields", ""},
        {"1,2", "has only 2" + tooFew},              // measure and beat alone
        {"9,4", "has only 2" + tooFew},
        {"1,1", "has only 2" + tooFew},
        {"2024,1,5", "has only 3" + tooFew},         // a date
        {"10,20,30", "has only 3" + tooFew},
        {"1,1,\"1,Bash,3,0,,", "has only 3" + tooFew},  // a quote that never closes takes the rest
        {"intro", "has only 1 field, where a beat-file line has at least measure, beat, levels and event type"},
        {"1\t1\t1\tBash\t3\t0\t\t", "has only 1 field, where a beat-file line has at least measure, beat, levels and "
                                    "event type"},  // a spreadsheet row
        {"1;1;1;Bash;3;0;;", "has only 1 field, where a beat-file line has at least measure, beat, levels and event "
                             "type"},
        {"https://example.com/song?id=3,4", "has only 2" + tooFew},
        {"   ", "is blank"},
        {"\t", "is blank"},
        {",,,,,,,", "has the measure \"\", which is not a number"},
        {"// a comment", "has only 1 field, where a beat-file line has at least measure, beat, levels and event type"},
        {"1x,1,1,Bash,1,0,,", "has the measure \"1x\", which is not a number"},
        {"2024-01-05,1,1,Bash,1,0,,", "has the measure \"2024-01-05\", which is not a number"},
        {"1,1 2,1,Bash,1,0,,", "has the beat \"1 2\", which is not a number"},
        {"1,,1,Bash,1,0,,", "has the beat \"\", which is not a number"},
        {"1,1e,1,Bash,1,0,,", "has the beat \"1e\", which is not a number"},
        {"1,\"1,5\",1,Bash,1,0,,", "has the beat \"1,5\", which is not a number"},
        {std::string("1,1,12\0,Bash,1,0,,", 17), "holds a NUL byte"},
    };
    // Each line is checked both as text from elsewhere and as the editor's own. A line needs four
    // fields, and blanks around numbers, a sign or an exponent are allowed. Fields may be quoted,
    // with doubled quotes inside, and a quote that never closes takes the rest of the line. Tab-
    // or semicolon-separated rows make one field, and a NUL byte refuses the line.
    for (const auto& c : cases) {
        EXPECT_EQ(ClipboardText::LineFault(c.line, ClipboardText::Source::Elsewhere), c.fault) << c.line;
        EXPECT_EQ(ClipboardText::LineFault(c.line, ClipboardText::Source::Editor), c.fault) << c.line;
    }

    // Text from elsewhere names an event type that the game knows; the
    // editor's own copy carries whatever event type the song holds.
    const struct {
        std::string line;
        std::string fault;  // from elsewhere
    } types[] = {
        {"1,1,1,Bash,3,0,,", ""},
        {"1,1,1,bash,3,0,,", ""},  // in any letter case
        {"1,1,1,THROW,14,0,,", ""},
        {"1,1,1,sLiCe,14,0,,", ""},
        {"1,1,1,,3,0,,", ""},
        {"1,1,1,Kick,3,0,,", "has the event type \"Kick\", which is none of Slice, Bash and Throw"},
        {"1,1,1, Bash,3,0,,", "has the event type \" Bash\", which is none of Slice, Bash and Throw"},
        {"1,1,1,<Comment Only>,0,0,,", "has the event type \"<Comment Only>\", which is none of Slice, Bash and Throw"},
        {"1,1,1,\"Bash,Slice\",3,0,,", "has the event type \"Bash,Slice\", which is none of Slice, Bash and Throw"},
    };
    // Only Elsewhere checks the event type: it ignores letter case and allows an empty type, but a
    // leading blank or a quoted comma makes the type unknown.
    for (const auto& c : types) {
        EXPECT_EQ(ClipboardText::LineFault(c.line, ClipboardText::Source::Elsewhere), c.fault) << c.line;
        EXPECT_EQ(ClipboardText::LineFault(c.line, ClipboardText::Source::Editor), "") << c.line;
    }
}

TEST(ClipboardPaste, TextThatIsNotBeatLinesChangesNothingAndSaysWhy)
{
    // Row 1-1 holds a Bash with a comment; the rows up to measure 32 hold more.
    Lines lines;
    add(lines, lineAt(0, "1234", "Bash", 6, 0, "", "Intro"));
    add(lines, lineAt(400, "12", "Slice", 3, 90));
    add(lines, lineAt(12000, "1234", "Throw", 14));
    // The model that every refused paste below must leave unchanged.
    const std::vector<std::string> before = dump(lines);
    const std::string tooFew = " fields, where a beat-file line has at least measure, beat, levels and event type.";
    // A refusal names the first faulty line by its number, counting every line of the text
    // including empty ones, quotes it and ends with a full stop. A quoted line longer than 60
    // bytes is cut to 60 and "...", or shorter so that a UTF-8 character is not split: 59 x's and
    // a two-byte é make 61 bytes, so the cut falls after the 59 x's.
    const struct {
        std::string text;
        std::string refusal;
    } cases[] = {
        {"1,2\n9,4", "Line 1, \"1,2\", has only 2" + tooFew},
        {"2024,1,5\r\n2024,3,7", "Line 1, \"2024,1,5\", has only 3" + tooFew},
        {"10,20,30", "Line 1, \"10,20,30\", has only 3" + tooFew},
        {"intro\n32 bars then drop",
         "Line 1, \"intro\", has only 1 field, where a beat-file line has at least measure, beat, levels and event "
         "type."},
        {"https://example.com/song?id=3,4", "Line 1, \"https://example.com/song?id=3,4\", has only 2" + tooFew},
        {kAnchor400 + "\n   \n" + kSlice450, "Line 2, \"   \", is blank."},  // a blank line is not an empty one
        {kAnchor400 + "\n" + kSlice450 + "\n\nnotes for the drop",
         "Line 4, \"notes for the drop\", has only 1 field, where a beat-file line has at least measure, beat, levels "
         "and event type."},
        {"\r\n\n\r \t" + kAnchor400 + "\r\n1,1,1,Kick,3,0,,",  // lines counted from the text's very first
         "Line 5, \"1,1,1,Kick,3,0,,\", has the event type \"Kick\", which is none of Slice, Bash and Throw."},
        {"1\t1\t1234\tBash\t1\t0\t\t\r\n32\t1\t1234\tBash\t1\t0\t\t",
         "Line 1, \"1\t1\t1234\tBash\t1\t0\t\t\", has only 1 field, where a beat-file line has at least measure, beat, "
         "levels and event type."},
        {"1,1,1234,Bash,1,0,," + std::string(100, 'x') + ",\n1,2",  // a long line is cut short in the message
         "Line 2, \"1,2\", has only 2" + tooFew},
        {std::string(100, 'x') + "é",
         "Line 1, \"" + std::string(60, 'x') + "...\", has only 1 field, where a beat-file line has at least measure, "
         "beat, levels and event type."},
        {std::string(59, 'x') + "é",  // cut before a character, never inside it
         "Line 1, \"" + std::string(59, 'x') + "...\", has only 1 field, where a beat-file line has at least measure, "
         "beat, levels and event type."},
    };
    for (const auto& c : cases) {
        // Pasted at target 0 with all levels; each case must refuse, plan no lines and leave the
        // model unchanged when applied.
        const ClipboardText::PastePlan plan = ClipboardText::PlanPaste(c.text, 0, "1234");
        EXPECT_TRUE(plan.nothingToPaste) << c.text;
        EXPECT_EQ(plan.refusal, c.refusal) << c.text;
        EXPECT_TRUE(plan.lines.empty()) << c.text;
        ClipboardText::ApplyPaste(plan, lines);
        EXPECT_EQ(dump(lines), before) << c.text;
    }
    // Empty or white text holds no line to refuse.
    EXPECT_EQ(ClipboardText::PlanPaste(" \r\n\t", 0, "1234").refusal, "");
    // A good line gives no refusal either.
    EXPECT_EQ(ClipboardText::PlanPaste(kAnchor400, 0, "1234").refusal, "");
}

TEST(ClipboardPaste, MoreLinesThanASongCanHoldAreRefusedBeforeTheyAreMade)
{
    // The song's lines and the pasted ones together, blank lines among them:
    // up to the most a song holds they paste, beyond it nothing is made.
    std::string text;
    // MaxSongLines - 2 lines, plus the blank one, plus the single song line passed as the last
    // argument make exactly MaxSongLines.
    for (size_t n = 0; n + 2 < MaxSongLines; ++n)
        text += "2,1,1,Bash,1,0,,\n";
    text += "\n";  // one line short of the most, the blank one counted
    ClipboardText::PastePlan plan = ClipboardText::PlanPaste(text, 0, "1234", ClipboardText::Source::Elsewhere, 1);
    EXPECT_FALSE(plan.nothingToPaste);
    // The blank line counts toward the limit but is not planned.
    EXPECT_EQ(plan.lines.size(), MaxSongLines - 2);
    // Drops the first plan's lines before the measured calls.
    plan = {};

    // Both cases come to one line past the limit: MaxSongLines - 1 text lines with 2 song lines,
    // and MaxSongLines + 1 text lines with none.
    const struct { const char* name; std::string text; size_t songLines; } cases[] = {
        {"into a song of two lines", text, 2},
        {"two lines more into an empty song", text + "2,1,1,Bash,1,0,,\n2,1,1,Bash,1,0,,", 0},
    };
    for (const auto& c : cases) {
        const size_t peak = PeakHeap::During([&] {
            plan = ClipboardText::PlanPaste(c.text, 0, "1234", ClipboardText::Source::Elsewhere, c.songLines);
        });
        EXPECT_TRUE(plan.nothingToPaste) << c.name;
        EXPECT_TRUE(plan.tooManyLines) << c.name;
        EXPECT_EQ(plan.refusal, "With the lines of the clipboard, the song would hold 200,001 lines, more than the "
                                "200,000 that a song can hold.")
            << c.name;
        // A heap peak under 1024 bytes while planning shows the limit is found by counting before
        // any planned line is built.
        EXPECT_LT(peak, 1024u) << c.name;
    }
}

TEST(ClipboardPaste, EveryLineOfTheDemoSongPastes)
{
    // Four parent_path steps lead from this file to the folder three levels above its own, where
    // examples is looked for.
    const std::filesystem::path demo = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path()
                                           .parent_path() / "examples" / "Demo.song" / "demo-beatdata.csv";
    // Read in binary so that the file's own line endings reach SplitLines.
    std::ifstream file(demo, std::ios::binary);
    ASSERT_TRUE(file) << demo;
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> body = ClipboardText::SplitLines(text);
    ASSERT_GT(body.size(), 5u);
    // The first line is the header, not an event.
    body.erase(body.begin());  // the header
    std::string all;
    for (const std::string& line : body) {
        EXPECT_EQ(ClipboardText::LineFault(line, ClipboardText::Source::Elsewhere), "") << line;
        // Each line alone must pass as one planned line at key 800.
        const ClipboardText::PastePlan plan = ClipboardText::PlanPaste(line, 800, "1234");
        EXPECT_FALSE(plan.nothingToPaste) << line;
        EXPECT_EQ(plan.lines.size(), 1u) << line;
        all += line + "\n";
    }
    const ClipboardText::PastePlan plan = ClipboardText::PlanPaste(all, 0, "1234");
    EXPECT_FALSE(plan.nothingToPaste);
    EXPECT_EQ(plan.lines.size(), body.size());

    // The whole file, as a text editor copies it: the header holds no event
    // and is passed over, so the lines land as they do without it.
    const ClipboardText::PastePlan whole = ClipboardText::PlanPaste(text, 0, "1234");
    // The whole file lands exactly as the text without its header does: the header is passed over
    // and shifts nothing.
    EXPECT_EQ(whole.refusal, "");
    ASSERT_EQ(whole.lines.size(), body.size());
    EXPECT_EQ(whole.offset, plan.offset);
    EXPECT_EQ(whole.end, plan.end);
    for (size_t i = 0; i < body.size(); ++i)
        EXPECT_EQ(whole.lines[i].key, plan.lines[i].key) << body[i];
    // A header alone is nothing to paste, and says nothing.
    const ClipboardText::PastePlan header = ClipboardText::PlanPaste(std::string(BeatFileHeader) + "\n", 0, "1234");
    EXPECT_TRUE(header.nothingToPaste);
    EXPECT_EQ(header.refusal, "");
}

TEST(ClipboardPaste, TextMadeByCopyAlwaysPastes)
{
    // A song as another program or an older save may have written it.
    Lines lines;
    // Lines written in other forms: quoted fields with commas and doubled quotes, event types in
    // any letter case, non-ASCII text and an extra empty field.
    for (const char* text : {
             "1,1,1234,Bash,6,0,,\"Intro, soft\"",
             "1,1.5,12,slice,2,315,\"\"\"quoted\"\" details\",",
             "1,2.33,4,Throw,13,0,,say \"hi\"",
             "2,1,34,Slice,9,45,a \"b\" c,\"x,\"\"y\"\"\"",
             "2,3.75,1,BASH,12,0,ünïcödé,ünïcödé",
             "4,4.66,1234,Throw,15,0,,,",
         }) {
        BeatLine line;
        line.Load(text);
        add(lines, line);
    }
    // Selections with lines and data-less rows at either end. Row 1566 is measure 4, beat 4.66,
    // where the Throw lies, and row 1500 holds no line.
    const std::vector<std::vector<int64_t>> selections = {
        {0, 25, 50, 100},  // lines first, data-less rows after
        {300, 333, 366, 400, 450, 500},
        {100, 133, 200, 300},
        {875, 900, 1000, 1266, 1300},
        {1500},
        {1566},
    };
    for (const std::vector<int64_t>& selected : selections) {
        const std::string text = ClipboardText::Copy(rowsOf(lines, selected));
        for (const std::string& line : ClipboardText::SplitLines(text))
            EXPECT_EQ(ClipboardText::LineFault(line, ClipboardText::Source::Elsewhere), "") << line;
        // The copied text must paste from either source, and the span from target to end must
        // equal the selection's span.
        for (const ClipboardText::Source source : {ClipboardText::Source::Editor, ClipboardText::Source::Elsewhere}) {
            const ClipboardText::PastePlan plan = ClipboardText::PlanPaste(text, 2000, "1234", source);
            EXPECT_FALSE(plan.nothingToPaste) << text;
            // Thanks to the anchors, {0, 25, 50, 100} pasted at 2000 ends at 2100.
            EXPECT_EQ(plan.end - plan.target, selected.back() - selected.front()) << text;
        }
    }
}

TEST(ClipboardPaste, TheEditorsOwnCopyKeepsEveryEventTypeTheSongHolds)
{
    // Lines that a file holds and the reader keeps, though the game knows
    // none of their event types: a Cut and Paste must not lose them.
    Lines lines;
    // Kick, a <Comment Only> line with levels, and " Bash" with its leading blank are all event
    // types that the game does not know.
    add(lines, lineAt(400, "1234", "Kick", 6));
    add(lines, lineAt(450, "12", "<Comment Only>", 0, 0, "", "kept"));
    add(lines, lineAt(500, "3", " Bash", 2));
    const std::string text = ClipboardText::Copy(rowsOf(lines, {400, 450, 500}));

    const ClipboardText::PastePlan elsewhere = ClipboardText::PlanPaste(text, 1200, "1234");
    EXPECT_TRUE(elsewhere.nothingToPaste);
    EXPECT_EQ(elsewhere.refusal,
              "Line 1, \"2,1,1234,Kick,6,0,,\", has the event type \"Kick\", which is none of Slice, Bash and Throw.");

    Lines pasted;
    ClipboardText::ApplyPaste(ClipboardText::PlanPaste(text, 1200, "1234", ClipboardText::Source::Editor), pasted);
    // The lines keep their unknown types, and " Bash" is saved in quotes because of its leading
    // blank.
    EXPECT_EQ(dump(pasted), (std::vector<std::string>{
                                "1200: 4,1,1234,Kick,6,0,,",
                                "1250: 4,1.5,12,<Comment Only>,0,0,,kept",
                                "1300: 4,2,3,\" Bash\",2,0,,",
                            }));
}

TEST(ClipboardPaste, ExampleOntoBeatTenClearsTheRangeAndAddsTheLines)
{
    Lines lines;
    add(lines, lineAt(1000, "1234", "Bash", 1, 0, "", "old"));
    add(lines, lineAt(1012, "12", "Bash", 2));  // no row shows 10.12, but it lies in the range
    add(lines, lineAt(1050, "1", "Throw", 13));
    add(lines, lineAt(1050, "23", "Bash", 3));
    add(lines, lineAt(1075, "1234", "Bash", 4));  // after the range
    add(lines, lineAt(950, "1234", "Bash", 5));   // before it
    // The address of the array at 1050, compared after the paste.
    LineArray* before1050 = &lines.at(1050);

    // kExample onto 1000 spans keys 1000 to 1050. Every line in that span loses all four pressed
    // levels, among them the old Bash at 1000, the one at 1012 and both lines at 1050, and then
    // the anchor and the Slice are added.
    ClipboardText::ApplyPaste(ClipboardText::PlanPaste(kExample, 1000, "1234"), lines);
    EXPECT_EQ(dump(lines), (std::vector<std::string>{
                               "950: 3,2.5,1234,Bash,5,0,,",
                               "1000: 3,3,,,0,0,,",  // the anchor, left for the next clean-up
                               "1012: -",
                               "1050: 3,3.5,12,Slice,3,90,,",
                               "1075: 3,3.75,1234,Bash,4,0,,",
                           }));
    // The Slice goes into the same LineArray that was there before, so pointers into the model,
    // like those a CopyRow holds, stay valid.
    EXPECT_EQ(&lines.at(1050), before1050);
    // The pasted range still has its rows after a rebuild.
    const std::vector<PlannedRow> rows = TimelinePlan::PlanRows(12.0, lines);
    std::vector<int64_t> keys;
    for (const PlannedRow& row : rows)
        keys.push_back(row.key);
    EXPECT_EQ(TimelinePlan::RowForBeat100(keys, 1000), 20);
    EXPECT_EQ(TimelinePlan::RowForBeat100(keys, 1050), 21);
}

TEST(ClipboardPaste, OnlyTheStoredLevelsAreClearedAndPastedLinesKeepTheirOwn)
{
    // Only level 1 pressed: the old line keeps 234 and the pasted 1234 line
    // follows it, so levels 2 to 4 hold that target twice.
    Lines lines;
    add(lines, lineAt(1000, "1234", "Bash", 6));
    // Only level 1 is cleared from the old line, while the pasted line keeps all four levels it
    // was copied with.
    ClipboardText::ApplyPaste(ClipboardText::PlanPaste("2,1,1234,Bash,6,0,,", 1000, "1"), lines);
    EXPECT_EQ(dump(lines), (std::vector<std::string>{"1000: 3,3,234,Bash,6,0,,", "1000: 3,3,1234,Bash,6,0,,"}));
}

TEST(ClipboardPaste, CutThenPasteElsewhereWithOneLevel)
{
    Lines lines;
    add(lines, lineAt(400, "1234", "Bash", 1));
    add(lines, lineAt(450, "2", "Slice", 2, 180));
    const std::vector<CopyRow> source = rowsOf(lines, {400, 450});
    const std::string text = ClipboardText::Copy(source);
    for (const CopyRow& row : source)  // Delete with only level 1 pressed
        row.lineArray->RemoveAllForLevels("1");

    // Pasting with only level 1 clears level 1 between 800 and 850, where nothing lies, and the
    // pasted lines keep 1234 and 2.
    ClipboardText::ApplyPaste(ClipboardText::PlanPaste(text, 800, "1"), lines);
    EXPECT_EQ(dump(lines), (std::vector<std::string>{
                               "400: 2,1,234,Bash,1,0,,",
                               "450: 2,1.5,2,Slice,2,180,,",
                               "800: 3,1,1234,Bash,1,0,,",
                               "850: 3,1.5,2,Slice,2,180,,",
                           }));
}

TEST(ClipboardPaste, LinesOffTheRowsStayInTheModel)
{
    // Beats 4.5 and 5 onto 7.33: the second line lands on 7.83, which no row shows.
    Lines lines;
    add(lines, lineAt(450, "12", "Slice", 3, 90));
    add(lines, lineAt(500, "1", "Bash", 1));
    const std::string text = ClipboardText::Copy(rowsOf(lines, {450, 500}));
    // Offset 733 - 450 = 283 takes 500 to 783, which is measure 2, beat 4.83.
    const ClipboardText::PastePlan plan = ClipboardText::PlanPaste(text, 733, "1234");
    ClipboardText::ApplyPaste(plan, lines);
    ASSERT_EQ(lines.count(783), 1u);
    EXPECT_EQ(lines.at(783).Items.at(0).Save(), "2,4.83,1,Bash,1,0,,");
    std::vector<int64_t> keys;
    for (const PlannedRow& row : TimelinePlan::PlanRows(9.0, lines))
        keys.push_back(row.key);
    EXPECT_NE(TimelinePlan::RowForBeat100(keys, plan.target), -1);
    EXPECT_EQ(TimelinePlan::RowForBeat100(keys, plan.end), -1);  // so no row is selected
}

TEST(ClipboardPaste, LastLineBeforeTheFirstClearsNothing)
{
    Lines lines;
    add(lines, lineAt(800, "1", "Bash", 9));
    add(lines, lineAt(1000, "1", "Bash", 9));
    // The text's lines sit at 800 and then 400. Onto 1000 they land at 1000 and 600, with end
    // before target, so nothing is cleared and both old Bashes stay.
    ClipboardText::ApplyPaste(ClipboardText::PlanPaste("3,1,2,Bash,1,0,,\n2,1,2,Bash,2,0,,", 1000, "1234"), lines);
    EXPECT_EQ(dump(lines), (std::vector<std::string>{
                               "600: 2,3,2,Bash,2,0,,",
                               "800: 3,1,1,Bash,9,0,,",
                               "1000: 3,3,1,Bash,9,0,,",
                               "1000: 3,3,2,Bash,1,0,,",
                           }));
}

TEST(ClipboardPaste, AbsurdNumbersInHandMadeTextLandAtTheEndsOfTheKeyRange)
{
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
    constexpr int64_t highest = std::numeric_limits<int64_t>::max();
    // A beat beyond the key range lands at the range's end on its own side,
    // wherever the paste begins, and the shift of the others never wraps.
    const struct {
        const char* text;
        std::vector<int64_t> keys;
    } cases[] = {
        {"99999999999999999999,1,1,Bash,1,0,,", {highest}},
        {"-99999999999999999999,1,1,Bash,1,0,,", {lowest}},
        {"1,1e300,1,Bash,1,0,,\n-1e300,1,1,Bash,1,0,,", {lowest, highest}},
    };
    // The same keys are expected for target 0 and for target 400.
    for (const auto& c : cases) {
        for (int64_t target : {int64_t{0}, int64_t{400}}) {
            SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(target));
            const ClipboardText::PastePlan plan = ClipboardText::PlanPaste(c.text, target, "1234");
            EXPECT_FALSE(plan.nothingToPaste);
            Lines lines;
            ClipboardText::ApplyPaste(plan, lines);
            std::vector<int64_t> keys;
            for (const auto& [key, array] : lines) {
                keys.push_back(key);
                EXPECT_EQ(array.Items.size(), 1u);
            }
            EXPECT_EQ(keys, c.keys);
        }
    }
}

TEST(ClipboardText, FreeTextRoundTripsThroughCopyAndPaste)
{
    // Texts with commas, plain and doubled quotes, lone quotes and non-ASCII letters, all of which
    // must survive quoting on copy and unquoting on paste.
    const std::vector<std::string> texts = {
        "plain", "a, b", "say \"hi\"", "\"quoted\"", "\"a\",\"b\"", "comma, and \"quote\"", "trailing \"",
        "\"\"", ",", "\"", "ünïcödé, ok"};
    for (const std::string& text : texts) {
        Lines lines;
        // Details and comment both hold the text; the Slice after it has an empty comment.
        add(lines, lineAt(400, "1", "Bash", 1, 0, text, text));
        add(lines, lineAt(450, "2", "Slice", 2, 45, text, ""));
        const std::string clip = ClipboardText::Copy(rowsOf(lines, {400, 450}));
        Lines pasted;
        ClipboardText::ApplyPaste(ClipboardText::PlanPaste(clip, 1200, "1234"), pasted);
        ASSERT_EQ(pasted.count(1200), 1u) << clip;
        ASSERT_EQ(pasted.count(1250), 1u) << clip;
        EXPECT_EQ(pasted.at(1200).Items.at(0).Details, text) << clip;
        EXPECT_EQ(pasted.at(1200).Items.at(0).Comment, text) << clip;
        EXPECT_EQ(pasted.at(1250).Items.at(0).Details, text) << clip;
        EXPECT_EQ(pasted.at(1250).Items.at(0).Position, 2);
    }
}

// A hand-made song: a Bash on 1-1, a triplet at beat 1.667 and an eighth at
// 2.125 that no row shows, a Throw on 2-1 and a line past the last row.
Lines songWithLinesBetweenRows()
{
    // Keys 167 and 212 lie between rows that are 50 apart, and 1300 lies past row 1250, the last
    // row of a 12-beat song.
    Lines lines;
    add(lines, lineAt(0, "1234", "Bash", 6, 0, "", "Intro"));
    add(lines, lineAt(167, "1234", "Slice", 2, 90));
    add(lines, lineAt(212, "12", "Bash", 3));
    add(lines, lineAt(400, "1234", "Throw", 14));
    add(lines, lineAt(1300, "1", "Bash", 9));
    return lines;
}

TEST(ClipboardCopy, EachRowTakesTheLinesUpToTheNextRow)
{
    const std::string bash0 = "1,1,1234,Bash,6,0,,Intro";
    const std::string slice167 = "1,2.67,1234,Slice,2,90,,";
    const std::string bash212 = "1,3.12,12,Bash,3,0,,";
    // Measure 1 (rows 0 to 350) ends on a data-less row and so gets the end anchor 1,4.5. Row 150
    // takes 167 after its own anchor, and row 100 holds nothing up to 150, so it gets both
    // anchors. Rows 0 and 200 take only keys 0 to 49 and 200 to 249, so 167 is left out. Row 1250
    // takes 1300.
    const struct {
        const char* what;
        std::vector<int64_t> selected;
        std::string text;
    } cases[] = {
        {"measure 1", halves(0, 350), bash0 + "\n" + slice167 + "\n" + bash212 + "\n1,4.5,,,0,0,,"},
        {"the row of 1.5 holds 1.67, after its start anchor", {150}, "1,2.5,,,0,0,,\n" + slice167},
        {"the row of 1 alone holds nothing more", {100}, "1,2,,,0,0,,\n1,2,,,0,0,,"},
        {"rows apart take only their own beats", {0, 200}, bash0 + "\n" + bash212},
        {"the list's last row takes every line after it", {1250}, "4,1.5,,,0,0,,\n4,2,1,Bash,9,0,,"},
    };
    for (const auto& c : cases) {
        Lines lines = songWithLinesBetweenRows();
        const std::vector<int64_t> rows = rowKeysOf(lines, 12.0);
        // Checks the premises: 167 is no row, and 1250 is the last.
        ASSERT_EQ(TimelinePlan::RowForBeat100(rows, 167), -1);
        ASSERT_EQ(rows.back(), 1250);
        EXPECT_EQ(ClipboardText::Copy(selectedIn(lines, rows, c.selected)), c.text) << c.what;
    }
}

TEST(ClipboardCopy, DeleteTakesTheLevelsFromTheLinesUpToTheNextRow)
{
    Lines lines = songWithLinesBetweenRows();
    const std::vector<int64_t> rows = rowKeysOf(lines, 12.0);
    // Level 1 comes off 167 and 212, the lines of rows 150 and 200. The line at 1300 loses every
    // level through row 1250 but stays with empty levels.
    ClipboardText::ClearRows(selectedIn(lines, rows, {150, 200}), "1");
    ClipboardText::ClearRows(selectedIn(lines, rows, {1250}), "1234");
    EXPECT_EQ(dump(lines), (std::vector<std::string>{
                               "0: 1,1,1234,Bash,6,0,,Intro",  // not selected
                               "167: 1,2.67,234,Slice,2,90,,",
                               "212: 1,3.12,2,Bash,3,0,,",
                               "400: 2,1,1234,Throw,14,0,,",
                               "1300: 4,2,,Bash,9,0,,",
                           }));
}

TEST(ClipboardPaste, LinesBetweenRowsTravelWithTheirRows)
{
    const std::vector<std::string> measure1 = {
        "0: 1,1,1234,Bash,6,0,,Intro", "167: 1,2.67,1234,Slice,2,90,,", "212: 1,3.12,12,Bash,3,0,,"};

    // Copy of measure 1, pasted on its own first row: nothing changes.
    Lines lines = songWithLinesBetweenRows();
    std::vector<int64_t> rows = rowKeysOf(lines, 12.0);
    const std::vector<std::string> before = dump(lines);
    std::string text = ClipboardText::Copy(selectedIn(lines, rows, halves(0, 350)));
    ClipboardText::PastePlan plan = pasteOnRows(text, 0, "1234", rows);
    // The copy ends on the data-less row 350, so the row after it, 400, bounds the clearing, and
    // 167 and 212 are cleared with the rest.
    EXPECT_EQ(plan.clearBefore, std::optional<int64_t>(400));
    ClipboardText::ApplyPaste(plan, lines);
    // Cleanup, followed by erasing empty arrays, removes the anchors and the emptied arrays so
    // that the dump can match the original.
    for (auto& [key, array] : lines)
        array.Cleanup();
    std::erase_if(lines, [](const auto& held) { return held.second.Items.empty(); });
    EXPECT_EQ(dump(lines), before);

    // Cut of measure 1, pasted on measure 3: every line moves.
    lines = songWithLinesBetweenRows();
    rows = rowKeysOf(lines, 12.0);
    const std::vector<CopyRow> cut = selectedIn(lines, rows, halves(0, 350));
    text = ClipboardText::Copy(cut);
    // The cut clears the selected rows with their lines between before the paste. Offset 800 then
    // takes 167 to 967 and 212 to 1012.
    ClipboardText::ClearRows(cut, "1234");
    ClipboardText::ApplyPaste(pasteOnRows(text, 800, "1234", rows), lines);
    for (auto& [key, array] : lines)
        array.Cleanup();
    std::erase_if(lines, [](const auto& held) { return held.second.Items.empty(); });
    EXPECT_EQ(dump(lines), (std::vector<std::string>{
                               "400: 2,1,1234,Throw,14,0,,",
                               "800: 3,1,1234,Bash,6,0,,Intro",
                               "967: 3,2.67,1234,Slice,2,90,,",
                               "1012: 3,3.12,12,Bash,3,0,,",
                               "1300: 4,2,1,Bash,9,0,,",
                           }));
}

TEST(ClipboardPaste, ThePasteClearsTheWholeRowsItCovers)
{
    // One Bash pasted on the row of beat 8 (rows 800, 850, 900, ...), with
    // lines between the rows at 8.12 and 8.62 and on the rows of 8.5 and 9.
    const struct {
        const char* what;
        std::optional<int64_t> rowAfterEnd;
        std::vector<std::string> kept;  // the keys that keep their old line
    } cases[] = {
        {"up to the next row", 850, {"850", "862", "900"}},
        {"the list's last row: every key after it", std::nullopt, {}},
        {"never less than the lines' own range", 800, {"812", "850", "862", "900"}},
    };
    // Each case starts from Throws at 800, 812, 850, 862 and 900 and pastes one Bash at 800.
    for (const auto& c : cases) {
        Lines lines;
        for (int64_t key : {800, 812, 850, 862, 900})
            add(lines, lineAt(key, "1234", "Throw", 13));
        ClipboardText::PastePlan plan = ClipboardText::PlanPaste("1,1,1234,Bash,1,0,,", 800, "1234");
        // Alone, the plan clears only keys from 800 up to 801, just past its one landing key.
        EXPECT_EQ(plan.clearBefore, std::optional<int64_t>(801)) << c.what;
        // ClearWholeRows raises the bound to the row after the end, or lifts it when there is no
        // such row, but never lowers it below 801.
        ClipboardText::ClearWholeRows(plan, c.rowAfterEnd);
        ClipboardText::ApplyPaste(plan, lines);
        std::vector<std::string> kept;
        for (const auto& [key, array] : lines)
            for (const BeatLine& line : array.Items)
                if (line.EventType == "Throw")
                    kept.push_back(Text::FromInt(key));
        EXPECT_EQ(kept, c.kept) << c.what;
        // The pasted Bash is the last line at 800.
        EXPECT_EQ(lines.at(800).Items.back().EventType, "Bash") << c.what;
    }
}

TEST(ClipboardPaste, TheAuthorIsToldOfPastedLinesThatNoRowShows)
{
    // Pastes onto an empty model; the predicate tells whether a key has a row.
    const auto notice = [](const std::string& text, int64_t target, const std::vector<int64_t>& rows) {
        Lines lines;
        const ClipboardText::PastePlan plan = ClipboardText::PlanPaste(text, target, "1234");
        ClipboardText::ApplyPaste(plan, lines);
        return ClipboardText::NoticeOfRowlessLines(
            plan, [&rows](int64_t key) { return std::binary_search(rows.begin(), rows.end(), key); });
    };
    // Beats 4.5 and 5 pasted on 7.33: the second line lands on 7.83.
    std::vector<int64_t> rows = {700, 733, 800, 850};
    // 783 = 450 + 283 is not among the rows, so one line is reported.
    ClipboardText::RowlessNotice told = notice(kSlice450 + "\n2,2,1,Bash,1,0,,", 733, rows);
    EXPECT_EQ(told.text, "1 pasted line lies at a beat that no row shows.");
    EXPECT_EQ(told.details, "It is kept and saved with the song, and a Cut, Copy or Delete of the row above takes it "
                            "along, but the timeline cannot show it: measure 2, beat 4.83.");

    // Every line on a row, anchors between rows: nothing to tell.
    told = notice("2,1,,,0,0,,\n2,1.5,12,Slice,3,90,,\n2,1.62,,,0,0,,", 800, {800, 850});
    EXPECT_EQ(told.text, "");
    EXPECT_EQ(told.details, "");

    // Seven lines at six beats without a row: the first five beats named.
    std::string text = "1,1,1,Bash,1,0,,";
    for (const char* beat : {"1.12", "1.12", "1.37", "1.62", "1.87", "2.12", "2.37"})
        text += std::string("\n1,") + beat + ",2,Bash,2,0,,";
    // Lines are counted one by one, but each beat is named only once and only the first five are
    // named, so 2.37 becomes "1 more beat".
    told = notice(text, 0, {0, 50, 100});
    EXPECT_EQ(told.text, "7 pasted lines lie at beats that no row shows.");
    EXPECT_EQ(told.details, "They are kept and saved with the song, and a Cut, Copy or Delete of the row above takes "
                            "them along, but the timeline cannot show them: measure 1, beat 1.12; measure 1, beat "
                            "1.37; measure 1, beat 1.62; measure 1, beat 1.87; measure 1, beat 2.12, and 1 more beat.");
}

