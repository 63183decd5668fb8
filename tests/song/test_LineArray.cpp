/*
 * Tests LineArray, a list of BeatLine items that share the beat key passed to its constructor.
 * SetForPositionAndLevels edits the first line at a position whose levels overlap, or else appends
 * a line at the list's beat. RemoveAllForLevels and RemovePositionForLevels strip level characters
 * but keep the lines. Cleanup then drops lines with no levels left and gathers one comment onto
 * the first remaining line; KeptComment reports that comment beforehand. HasBash and HasSlice tell
 * whether a line of that type covers any given level.
 */
#include "LineArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every test line sits at key 400, measure 2 beat 1, so only position, levels, type and comment
// tell lines apart.
BeatLine makeLine(int64_t position, const std::string& levels, const std::string& type = "Bash",
                  const std::string& comment = "")
{
    BeatLine line;
    line.SetBeatHundredth(400);
    line.Position = position;
    line.Levels = levels;
    line.EventType = type;
    line.Comment = comment;
    return line;
}

std::vector<std::string> levelsOf(const LineArray& list)
{
    std::vector<std::string> levels;
    for (const BeatLine& line : list.Items)
        levels.push_back(line.Levels);
    return levels;
}

}  // namespace

TEST(LineArray, NewListIsEmpty)
{
    // Key 4033 gives back 40.33 beats, and Cleanup leaves an empty list empty.
    LineArray list(4033);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.TotalBeat(), 40.33);
    EXPECT_FALSE(list.HasBash("1234"));
    EXPECT_FALSE(list.HasSlice("1234"));
    list.Cleanup();
    EXPECT_EQ(list.Count(), 0);
}

TEST(LineArray, NewLineTakesTheListsBeatAndReadsBackItsKey)
{
    // A new line gets its measure and beat from the key just as BeatLine does, so 4066 carries a
    // rounding error yet must still read back as key 4066.
    const struct { int64_t key; int64_t measure; double beat; } cases[] = {
        {4033, 11, 1.3299999999999983},
        {4066, 11, 1.6600000000000037},  // 4066 * 0.01 = 40.660000000000004
        {0, 1, 1.0},
        {-500, 0, 0.0},
    };
    for (const auto& c : cases) {
        LineArray list(c.key);
        list.SetForPositionAndLevels(5, "12", "Slice", 90);
        ASSERT_EQ(list.Count(), 1);
        const BeatLine& line = list.Items[0];
        EXPECT_EQ(line.Measure, c.measure) << c.key;
        EXPECT_EQ(line.BeatInMeasure, c.beat) << c.key;
        EXPECT_EQ(line.Position, 5);
        EXPECT_EQ(line.Levels, "12");
        EXPECT_EQ(line.EventType, "Slice");
        EXPECT_EQ(line.Rotation, 90);
        EXPECT_EQ(line.Details, "");
        EXPECT_EQ(line.Comment, "");
        EXPECT_EQ(line.BeatHundredth(), c.key);
    }
}

TEST(LineArray, SetChangesTheFirstOverlappingLineOrAppends)
{
    LineArray list(400);
    list.Append(makeLine(5, "34", "Slice", "keep"));
    list.Items[0].Rotation = 45;

    list.SetForPositionAndLevels(5, "12", "Bash", 0);  // no overlap: a second line
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items[1].Levels, "12");
    EXPECT_EQ(list.Items[0].EventType, "Slice");

    list.SetForPositionAndLevels(5, "23", "Slice", 180);  // overlaps both: the first wins
    ASSERT_EQ(list.Count(), 2);
    // The line it matched keeps its own levels and comment and takes the new rotation; the second
    // line is left alone.
    EXPECT_EQ(list.Items[0].Levels, "34");
    EXPECT_EQ(list.Items[0].Rotation, 180);
    EXPECT_EQ(list.Items[0].Comment, "keep");
    EXPECT_EQ(list.Items[1].EventType, "Bash");
    EXPECT_EQ(list.Items[1].Rotation, 0);

    list.SetForPositionAndLevels(6, "3", "Throw", 0);  // other position: appended
    EXPECT_EQ(list.Count(), 3);
}

TEST(LineArray, HasBashAndHasSliceMatchWholeTypeForOverlappingLevels)
{
    LineArray list(400);
    // Type matching ignores letter case, as the lowercase bash shows, but not a leading blank or
    // extra letters.
    list.Append(makeLine(1, "12", "bash"));
    list.Append(makeLine(2, "3", "Slice"));
    list.Append(makeLine(3, "4", " Bash"));
    list.Append(makeLine(4, "4", "Slicer"));

    EXPECT_TRUE(list.HasBash("2"));
    EXPECT_FALSE(list.HasBash("34"));  // " Bash" is not the word Bash
    EXPECT_FALSE(list.HasBash(""));
    EXPECT_TRUE(list.HasSlice("31"));
    EXPECT_FALSE(list.HasSlice("4"));
    EXPECT_FALSE(list.HasSlice("12"));
}

TEST(LineArray, RemovingLevelsTakesOneOccurrenceAndKeepsTheLines)
{
    // Each character of the removed string takes away one occurrence from the line's levels.
    // Removing 12 from 11 leaves 1, while removing 11 takes both.
    const struct { std::string levels; std::string removed; std::string expected; } cases[] = {
        {"1234", "12", "34"}, {"1", "12", ""}, {"11", "12", "1"}, {"11", "11", ""},
        {"4321", "31", "42"}, {"", "1", ""}, {"34", "12", "34"},
    };
    for (const auto& c : cases) {
        LineArray list(400);
        list.Append(makeLine(5, c.levels));
        list.RemoveAllForLevels(c.removed);
        // A line left with no levels stays in the list until Cleanup.
        EXPECT_EQ(list.Count(), 1);
        EXPECT_EQ(list.Items[0].Levels, c.expected) << c.levels << " - " << c.removed;
    }

    LineArray list(400);
    list.Append(makeLine(7, "1234"));
    list.Append(makeLine(5, "1234"));
    list.Append(makeLine(7, "12"));
    // Only lines at position 7 lose their 2; the line at position 5 keeps 1234.
    list.RemovePositionForLevels(7, "2");
    EXPECT_EQ(levelsOf(list), (std::vector<std::string>{"134", "1234", "1"}));
}

TEST(LineArray, CleanupKeepsOneCommentOnTheFirstRemainingLine)
{
    // The kept comment is the first non-empty one in list order, even on a line Cleanup drops.
    // Every other remaining comment is cleared, and when no line has levels the comment goes with
    // the lines.
    const struct { const char* name; std::vector<BeatLine> lines; std::vector<std::string> levels;
                   std::vector<std::string> comments; } cases[] = {
        {"two comments", {makeLine(1, "1", "Bash", "A"), makeLine(2, "2", "Bash", "B")}, {"1", "2"}, {"A", ""}},
        {"comment-only first", {makeLine(0, "", "<Comment Only>", "D"), makeLine(1, "1")}, {"1"}, {"D"}},
        {"single", {makeLine(1, "1", "Bash", "A")}, {"1"}, {"A"}},
        {"all empty", {makeLine(1, "", "Bash", "A"), makeLine(2, "")}, {}, {}},
        {"comment after", {makeLine(1, "1"), makeLine(2, "", "Bash", "Z"), makeLine(3, "3")}, {"1", "3"}, {"Z", ""}},
        {"order kept around dropped lines",
         {makeLine(1, "4"), makeLine(2, ""), makeLine(3, "3", "Bash", "X"), makeLine(4, "", "Bash", "Y"), makeLine(5, ""),
          makeLine(6, "2", "Slice", "W"), makeLine(7, "1")},
         {"4", "3", "2", "1"}, {"X", "", "", ""}},
    };
    for (const auto& c : cases) {
        LineArray list(400);
        for (const BeatLine& line : c.lines)
            list.Append(line);
        list.Cleanup();
        EXPECT_EQ(levelsOf(list), c.levels) << c.name;
        std::vector<std::string> comments;
        for (const BeatLine& line : list.Items)
            comments.push_back(line.Comment);
        EXPECT_EQ(comments, c.comments) << c.name;
    }
}

TEST(LineArray, KeptCommentIsTheOneCleanupLeavesOnTheFirstLine)
{
    // What the edit panel shows must be what a save writes.
    const struct { const char* name; std::vector<BeatLine> lines; std::string kept; } cases[] = {
        {"none", {makeLine(1, "1"), makeLine(2, "2")}, ""},
        {"first of two", {makeLine(1, "1", "Bash", "Intro"), makeLine(14, "1234", "Throw", "First throw")}, "Intro"},
        {"a later line's, the first has none", {makeLine(1, "1"), makeLine(2, "2", "Bash", "B"), makeLine(3, "3", "Bash", "C")},
         "B"},
        {"on a line without levels, before the first that stays",
         {makeLine(0, "", "<Comment Only>", "D"), makeLine(1, "1", "Bash", "E")}, "D"},
        {"on a line without levels, after it", {makeLine(1, "1"), makeLine(2, "", "Bash", "Z")}, "Z"},
    };
    for (const auto& c : cases) {
        LineArray list(400);
        for (const BeatLine& line : c.lines)
            list.Append(line);
        // KeptComment is asked before Cleanup, so it must already find the comment on a line that
        // Cleanup will drop.
        EXPECT_EQ(list.KeptComment(), c.kept) << c.name;
        list.Cleanup();
        ASSERT_FALSE(list.Items.empty()) << c.name;
        EXPECT_EQ(list.Items.front().Comment, c.kept) << c.name;
        // After Cleanup the answer must be the same, now read from the first line.
        EXPECT_EQ(list.KeptComment(), c.kept) << c.name;
    }
    // An empty list keeps no comment.
    EXPECT_EQ(LineArray(400).KeptComment(), "");
}
