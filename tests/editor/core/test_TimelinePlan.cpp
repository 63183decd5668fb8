/*
 * Checks the row planning for the timeline list: how a beat position becomes a row key with
 * measure and beat texts, how a song length and a map of LineArrays become the full list of rows,
 * and how switching one beat between halves, thirds and quarters is planned as a sequence of
 * insert and remove edits. Row keys are beats times 100, so 433 is beat 4 plus a third. Every
 * whole beat up to the last gets a row, followed by its grid subdivisions that hold a LineArray,
 * or else by the default half beat. Plans are checked against fixed lists and against a
 * brute-force lookup over random songs.
 */
#include "TimelinePlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "Tempo.h"
#include "Text.h"

namespace {

using Lines = std::map<int64_t, LineArray>;

// Builds a lines map with one LineArray per key, each constructed from its own key; try_emplace
// keeps the first entry of a duplicate key.
Lines linesAt(const std::vector<int64_t>& keys)
{
    Lines lines;
    for (int64_t key : keys)
        lines.try_emplace(key, key);
    return lines;
}

// Keeps only the keys of the planned rows, in order, so plans compare as plain integer lists.
std::vector<int64_t> keysOf(const std::vector<PlannedRow>& rows)
{
    std::vector<int64_t> keys;
    for (const PlannedRow& row : rows)
        keys.push_back(row.key);
    return keys;
}

// The rows of whole beats 0..n with only default half-beat rows.
std::vector<int64_t> plainRows(int64_t n)
{
    std::vector<int64_t> keys;
    for (int64_t b = 0; b <= n; ++b) {
        // For n = 2 this gives 0, 50, 100, 150, 200, 250: the last whole beat keeps its half beat
        // too.
        keys.push_back(100 * b);
        keys.push_back(100 * b + 50);
    }
    return keys;
}

}  // namespace

// Each case expects key 100*b + h, measure b/4 + 1 and beat b%4 + 1 + h/100; for b = 3999, h = 25
// that is key 399925, measure 1000 and beat 4.25. The double sum carries rounding error, yet the
// key must come back as the exact integer.
TEST(TimelinePlan, RowTextsOfWholeBeatsAndSubdivisions)
{
    // Beat positions computed the way a rebuild computes them: b + h * 0.01.
    const struct { int64_t b, h; int64_t key; const char* measure; const char* beat; } cases[] = {
        {0, 0, 0, "1", "1"},        {0, 50, 50, "1", "1.5"},     {4, 33, 433, "2", "1.33"},
        {11, 33, 1133, "3", "4.33"}, {15, 66, 1566, "4", "4.66"}, {16, 0, 1600, "5", "1"},
        {19, 33, 1933, "5", "4.33"}, {0, 66, 66, "1", "1.66"},    {3, 75, 375, "1", "4.75"},
        {40, 66, 4066, "11", "1.66"}, {3999, 25, 399925, "1000", "4.25"},
    };
    for (const auto& c : cases) {
        const double position = static_cast<double>(c.b) + static_cast<double>(c.h) * 0.01;
        const PlannedRow row = TimelinePlan::RowTexts(position);
        EXPECT_EQ(row.key, c.key) << position;
        EXPECT_EQ(row.measure, c.measure) << position;
        EXPECT_EQ(row.beat, c.beat) << position;
        // A row made from a position alone carries no LineArray tag.
        EXPECT_EQ(row.lineArray, nullptr);
    }
    // EnsureSublines sets rows at key * 0.01.
    EXPECT_EQ(TimelinePlan::BeatText(4066 * 0.01), "1.66");
    // The reference value for 19.33 is 19.33 - 4*4 + 1 = 4.33.
    EXPECT_EQ(TimelinePlan::BeatText(19.33), "4.33");
}

TEST(TimelinePlan, BeatTextAlwaysAgreesWithTheNumberRule)
{
    // The beat cell has a shortcut for two-decimal values; it must write
    // exactly what the number rule writes, for every row of long songs and
    // for positions that are not on a subdivision at all.
    for (int64_t b = 0; b <= 200000; b += (b < 5000 ? 1 : 97)) {
        // Every beat up to 5000 is checked, then every 97th beat up to 200000, each on the whole
        // beat and on every subdivision offset.
        for (int64_t h : {0, 25, 33, 50, 66, 75}) {
            // These three forms of one position can differ in their last bits, and each must give
            // the same text as the rule.
            for (double position : {static_cast<double>(b) + static_cast<double>(h) * 0.01,
                                    static_cast<double>(100 * b + h) * 0.01,
                                    static_cast<double>(100 * b + h) / 100.0}) {
                // m is the measure index: for 7.33, m = 1 and value = 7.33 - 4 + 1 = 4.33.
                const int64_t m = static_cast<int64_t>(position) / 4;
                const double value = position - 4.0 * static_cast<double>(m) + 1.0;
                ASSERT_EQ(TimelinePlan::BeatText(position), Text::FromDouble(value)) << position;
            }
        }
    }
    // Positions off the two-decimal grid, a hair from whole beats, or so large that few fraction
    // bits remain must also match the rule.
    for (double position : {1.125, 2.0000000001, 3.9999999999, 0.001, 7.3333333333, 1e7 + 0.33, 123456789.5}) {
        const int64_t m = static_cast<int64_t>(position) / 4;
        EXPECT_EQ(TimelinePlan::BeatText(position), Text::FromDouble(position - 4.0 * static_cast<double>(m) + 1.0))
            << position;
    }
}

TEST(TimelinePlan, SongLengthGivesTheWholeBeats)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // LastWholeBeat truncates toward zero, so 7.9 gives 7, -1.5 gives -1 and every length in (-1,
    // 1) gives 0; NaN is expected to give -1. A last beat of -1 plans no rows, since plainRows(-1)
    // is empty.
    const struct { double length; int64_t last; } cases[] = {
        {7.9, 7}, {8.0, 8}, {0.4, 0}, {-0.5, 0}, {0.0, 0}, {-0.999, 0}, {-1.0, -1}, {-1.5, -1}, {nan, -1},
    };
    Lines none;
    for (const auto& c : cases) {
        EXPECT_EQ(TimelinePlan::LastWholeBeat(c.length), c.last) << c.length;
        EXPECT_EQ(keysOf(TimelinePlan::PlanRows(c.length, none)), plainRows(c.last)) << c.length;
    }
    // A song shorter than one beat still gets beat 0 and its half beat.
    EXPECT_EQ(keysOf(TimelinePlan::PlanRows(0.4, none)), (std::vector<int64_t>{0, 50}));
}

TEST(TimelinePlan, SongTooLongForAListIsRefusedNotAttempted)
{
    Lines none;
    // Infinite or huge lengths must throw length_error rather than try to build the rows.
    EXPECT_THROW(TimelinePlan::PlanRows(std::numeric_limits<double>::infinity(), none), std::length_error);
    EXPECT_THROW(TimelinePlan::PlanRows(1e300, none), std::length_error);
    // kMaxWholeBeat is the last allowed whole beat: one beat more throws, half a beat more
    // truncates back to the limit.
    EXPECT_THROW(TimelinePlan::LastWholeBeat(static_cast<double>(TimelinePlan::kMaxWholeBeat) + 1.0),
                 std::length_error);
    EXPECT_EQ(TimelinePlan::LastWholeBeat(static_cast<double>(TimelinePlan::kMaxWholeBeat) + 0.5),
              TimelinePlan::kMaxWholeBeat);

    // A wild tempo would plan gigabytes of rows: three minutes at 1e7 BPM are
    // refused with the same message as an endless song; eight hours at
    // 200 BPM still get their rows.
    try {
        // At 1e7 BPM, 180 seconds are 1e7 / 60 * 180 = 30000000 beats, the count the message
        // names.
        TimelinePlan::PlanRows(TempoBPM(1e7, 0.0).BeatForTime(180.0), none);
        ADD_FAILURE() << "planned the rows of 30 million beats";
    } catch (const std::length_error& error) {
        EXPECT_EQ(std::string(error.what()), "The song is too long for the timeline: 30000000 beats.");
    }
    // 200 BPM for 28800 seconds is 200 * 480 = 96000 beats, under the limit.
    EXPECT_EQ(TimelinePlan::LastWholeBeat(TempoBPM(200.0, 0.0).BeatForTime(8 * 3600.0)), 96000);
}

TEST(TimelinePlan, SubdivisionsWithLinesReplaceTheDefaultHalfBeat)
{
    // With 133 and 166 holding lines, beat 1 shows its thirds and drops 150; beats without lines
    // keep 50, 250 and 350.
    Lines lines = linesAt({133, 166});
    const std::vector<PlannedRow> rows = TimelinePlan::PlanRows(3.0, lines);
    EXPECT_EQ(keysOf(rows), (std::vector<int64_t>{0, 50, 100, 133, 166, 200, 250, 300, 350}));
    for (const PlannedRow& row : rows) {
        if (row.key == 133 || row.key == 166)
            EXPECT_EQ(row.lineArray, &lines.at(row.key));
        else
            EXPECT_EQ(row.lineArray, nullptr) << row.key;
    }
    // rows[3] is key 133: measure 1, beat 1 + 1 + 0.33 = 2.33.
    EXPECT_EQ(rows[3].measure, "1");
    EXPECT_EQ(rows[3].beat, "2.33");
    EXPECT_EQ(rows[4].beat, "2.66");
}

TEST(TimelinePlan, EmptyLineArrayStillHoldsItsRow)
{
    // 225 is a subdivision of beat 2, so 250 goes; 300 is a whole-beat key, so beat 3 keeps its
    // default 350 even though 300 holds a LineArray. A length of 3.2 gives last whole beat 3.
    Lines lines = linesAt({225, 300});
    const std::vector<PlannedRow> rows = TimelinePlan::PlanRows(3.2, lines);
    EXPECT_EQ(keysOf(rows), (std::vector<int64_t>{0, 50, 100, 150, 200, 225, 300, 350}));
    EXPECT_EQ(rows[5].lineArray, &lines.at(225));
    EXPECT_EQ(rows[6].lineArray, &lines.at(300));  // a whole-beat row's own LineArray
    EXPECT_EQ(rows[4].lineArray, nullptr);
}

TEST(TimelinePlan, KeysOffTheGridOrOutsideTheSongGetNoRows)
{
    // Negative keys, keys off the 25/33/50/66/75 grid (112, 180, 299, 380) and keys past beat 3
    // (400, 425) give no rows; only 325 replaces the half beat of beat 3.
    Lines lines = linesAt({-500, -25, 112, 180, 299, 325, 380, 400, 425});
    const std::vector<PlannedRow> rows = TimelinePlan::PlanRows(3.7, lines);  // N = 3
    EXPECT_EQ(keysOf(rows), (std::vector<int64_t>{0, 50, 100, 150, 200, 250, 300, 325}));
    // Planning only reads the map and adds no entries.
    EXPECT_EQ(lines.size(), 9u);
    for (const PlannedRow& row : rows)
        EXPECT_TRUE(row.key != 400 && row.key != 425);
}

TEST(TimelinePlan, RowsMatchOneLookupPerCandidateKey)
{
    // The walk over the keys must give what five lookups per beat give,
    // whatever mix of grid and off-grid keys the song holds.
    std::mt19937 random(7);
    // 0 makes whole-beat keys, 12, 99 and 80 make off-grid keys, and the rest are grid
    // subdivisions.
    const int64_t candidates[] = {0, 25, 33, 50, 66, 75, 12, 99, 80};
    for (int round = 0; round < 20; ++round) {
        Lines lines;
        for (int i = 0; i < 300; ++i) {
            // Keys fall in beats 0..59, and one in ten is moved 10 beats down, which can make it
            // negative.
            const int64_t key = static_cast<int64_t>(random() % 60) * 100 + candidates[random() % 9] -
                                (random() % 10 == 0 ? 1000 : 0);
            lines.try_emplace(key, key);
        }
        const double length = 40.0 + static_cast<double>(round);
        std::vector<int64_t> expected;
        // The reference: each whole beat, then each grid subdivision that holds a line in
        // ascending order, or the half beat when none does; keys past the last whole beat are
        // never looked at.
        for (int64_t b = 0; b <= static_cast<int64_t>(length); ++b) {
            expected.push_back(100 * b);
            const size_t whole = expected.size();
            for (int64_t h : {25, 33, 50, 66, 75})
                if (lines.count(100 * b + h))
                    expected.push_back(100 * b + h);
            if (expected.size() == whole)
                expected.push_back(100 * b + 50);
        }
        const std::vector<PlannedRow> rows = TimelinePlan::PlanRows(length, lines);
        ASSERT_EQ(keysOf(rows), expected);
        for (const PlannedRow& row : rows) {
            const auto held = lines.find(row.key);
            // Every planned row carries its key's LineArray when the map has one, whole-beat rows
            // included.
            ASSERT_EQ(row.lineArray, held == lines.end() ? nullptr : &held->second) << row.key;
        }
    }
}

TEST(TimelinePlan, EnsureSublinesSwitchesBetweenHalvesThirdsAndQuarters)
{
    Lines none;
    std::vector<int64_t> rows = plainRows(6);  // row 8 is beat 4: 400, 450, 500, ...
    ASSERT_EQ(rows[8], 400);

    // Edits apply in order, each row index counting the edits before it: inserting 433 at 9 pushes
    // 450 to row 10, which is removed, and 466 then goes in at 10.
    const std::vector<TimelinePlan::RowEdit> thirds = TimelinePlan::PlanEnsureSublines(rows, 8, {433, 466}, none);
    ASSERT_EQ(thirds.size(), 3u);
    EXPECT_EQ(thirds[0].kind, TimelinePlan::RowEdit::Kind::Insert);
    EXPECT_EQ(thirds[0].row, 9);
    EXPECT_EQ(thirds[0].content.key, 433);
    EXPECT_EQ(thirds[0].content.measure, "2");
    EXPECT_EQ(thirds[0].content.beat, "1.33");
    EXPECT_EQ(thirds[1].kind, TimelinePlan::RowEdit::Kind::Remove);
    EXPECT_EQ(thirds[1].row, 10);
    EXPECT_EQ(thirds[1].content.key, 450);
    EXPECT_EQ(thirds[2].kind, TimelinePlan::RowEdit::Kind::Insert);
    EXPECT_EQ(thirds[2].row, 10);
    EXPECT_EQ(thirds[2].content.key, 466);
    EXPECT_EQ(thirds[2].content.beat, "1.66");
    TimelinePlan::ApplyRowEdits(rows, thirds);
    EXPECT_EQ(std::vector<int64_t>(rows.begin() + 6, rows.begin() + 12),
              (std::vector<int64_t>{300, 350, 400, 433, 466, 500}));

    // Switching thirds to quarters replaces 433 and 466 with 425, 450 and 475.
    TimelinePlan::ApplyRowEdits(rows, TimelinePlan::PlanEnsureSublines(rows, 8, {425, 450, 475}, none));
    EXPECT_EQ(std::vector<int64_t>(rows.begin() + 6, rows.begin() + 14),
              (std::vector<int64_t>{300, 350, 400, 425, 450, 475, 500, 550}));

    // Asking again for what is there changes nothing.
    EXPECT_TRUE(TimelinePlan::PlanEnsureSublines(rows, 8, {425, 450, 475}, none).empty());
}

TEST(TimelinePlan, EnsureSublinesKeepsRowsThatHoldLines)
{
    Lines lines = linesAt({425});
    std::vector<int64_t> rows = {300, 350, 400, 425, 500, 550};
    // Row 425 holds a LineArray and stays; the thirds go in after it, keeping keys ascending.
    const std::vector<TimelinePlan::RowEdit> edits = TimelinePlan::PlanEnsureSublines(rows, 2, {433, 466}, lines);
    TimelinePlan::ApplyRowEdits(rows, edits);
    EXPECT_EQ(rows, (std::vector<int64_t>{300, 350, 400, 425, 433, 466, 500, 550}));

    // Halves: the 425 row stays (its key holds a LineArray), the thirds go.
    TimelinePlan::ApplyRowEdits(rows, TimelinePlan::PlanEnsureSublines(rows, 2, {450}, lines));
    EXPECT_EQ(rows, (std::vector<int64_t>{300, 350, 400, 425, 450, 500, 550}));

    // A wanted key whose key holds a LineArray gets that LineArray as its tag.
    Lines more = linesAt({466});
    std::vector<int64_t> plain = {400, 450, 500};
    // Three edits: insert 433, remove 450, insert 466.
    const auto inserted = TimelinePlan::PlanEnsureSublines(plain, 0, {433, 466}, more);
    ASSERT_EQ(inserted.size(), 3u);
    EXPECT_EQ(inserted[0].content.lineArray, nullptr);
    EXPECT_EQ(inserted[2].content.key, 466);
    EXPECT_EQ(inserted[2].content.lineArray, &more.at(466));
}

TEST(TimelinePlan, EnsureSublinesOnTheLastWholeBeatAppends)
{
    Lines none;
    // Row 4 is key 200, followed only by its half beat 250 at the end of the list.
    std::vector<int64_t> rows = plainRows(2);  // ..., 200, 250
    TimelinePlan::ApplyRowEdits(rows, TimelinePlan::PlanEnsureSublines(rows, 4, {233, 266}, none));
    EXPECT_EQ(rows, (std::vector<int64_t>{0, 50, 100, 150, 200, 233, 266}));
    TimelinePlan::ApplyRowEdits(rows, TimelinePlan::PlanEnsureSublines(rows, 4, {225, 250, 275}, none));
    EXPECT_EQ(rows, (std::vector<int64_t>{0, 50, 100, 150, 200, 225, 250, 275}));

    // A list that ends at the whole-beat row itself.
    std::vector<int64_t> bare = {0, 50, 100};
    TimelinePlan::ApplyRowEdits(bare, TimelinePlan::PlanEnsureSublines(bare, 2, {133, 166}, none));
    EXPECT_EQ(bare, (std::vector<int64_t>{0, 50, 100, 133, 166}));
}

TEST(TimelinePlan, EnsureSublinesReadsOnlyTheRowsBelowItsBeat)
{
    Lines none;
    // 802 rows; row 200 is key 10000, followed by 10050 and 10100.
    std::vector<int64_t> rows = plainRows(400);
    int64_t lowest = INT64_MAX, highest = -1;
    // Records the lowest and highest index the planner reads through this accessor.
    const auto keyAt = [&](int64_t i) {
        lowest = std::min(lowest, i);
        highest = std::max(highest, i);
        return rows[static_cast<size_t>(i)];
    };
    // This form takes a row count and an accessor instead of a vector. 10050 is already there, so
    // only two inserts are planned.
    const auto edits = TimelinePlan::PlanEnsureSublines(static_cast<int64_t>(rows.size()), keyAt, 200, {10025, 10050, 10075}, none);
    EXPECT_EQ(edits.size(), 2u);
    // Reads stay within rows 200..205 instead of scanning the whole list.
    EXPECT_EQ(lowest, 200);
    EXPECT_EQ(highest, 205);
}

TEST(TimelinePlan, SubdivisionCommandOnAHalfBeatRowAndTheNextRebuild)
{
    Lines lines;
    std::vector<int64_t> rows = keysOf(TimelinePlan::PlanRows(5.0, lines));
    // 350 is row 7 of the plain list; stepping up reaches row 6, key 300.
    const int64_t selected = TimelinePlan::RowForBeat100(rows, 350);
    const auto keyAt = [&](int64_t i) { return rows[static_cast<size_t>(i)]; };
    const int64_t whole = TimelinePlan::WholeBeatRowAtOrAbove(selected, keyAt);
    EXPECT_EQ(rows[static_cast<size_t>(whole)], 300);
    const std::vector<int64_t> wanted = TimelinePlan::SubdivisionKeys("Triplets (1/3 Beat)", rows[static_cast<size_t>(whole)]);
    EXPECT_EQ(wanted, (std::vector<int64_t>{333, 366}));
    TimelinePlan::ApplyRowEdits(rows, TimelinePlan::PlanEnsureSublines(rows, whole, wanted, lines));
    EXPECT_EQ(std::vector<int64_t>(rows.begin() + 6, rows.begin() + 10), (std::vector<int64_t>{300, 333, 366, 400}));

    // The next rebuild drops the data-less rows and brings back the half beat.
    EXPECT_EQ(keysOf(TimelinePlan::PlanRows(5.0, lines)), plainRows(5));
    // Once 333 holds a LineArray the rebuild keeps it, drops 366, which holds nothing, and leaves
    // out 350 because beat 3 now has a subdivision.
    lines.try_emplace(333, 333);
    const std::vector<int64_t> rebuilt = keysOf(TimelinePlan::PlanRows(5.0, lines));
    EXPECT_EQ(std::vector<int64_t>(rebuilt.begin() + 6, rebuilt.begin() + 9), (std::vector<int64_t>{300, 333, 400}));
}

TEST(TimelinePlan, SubdivisionKeysByItemText)
{
    // The keys are offsets from the whole-beat key passed in; an item text that names no
    // subdivision gives none.
    EXPECT_EQ(TimelinePlan::SubdivisionKeys("Eigth Note (1/2 Beat)", 700), (std::vector<int64_t>{750}));
    EXPECT_EQ(TimelinePlan::SubdivisionKeys("16th Notes (1/4 Beat)", 700), (std::vector<int64_t>{725, 750, 775}));
    EXPECT_EQ(TimelinePlan::SubdivisionKeys("Triplets (1/3 Beat)", 0), (std::vector<int64_t>{33, 66}));
    EXPECT_TRUE(TimelinePlan::SubdivisionKeys("Copy", 700).empty());
    // From row 0 nothing is above to step to.
    const std::vector<int64_t> rows = {0, 50, 100};
    EXPECT_EQ(TimelinePlan::WholeBeatRowAtOrAbove(1, [&](int64_t i) { return rows[static_cast<size_t>(i)]; }), 0);
    // Row 2 is key 100, a whole beat, so it is its own answer.
    EXPECT_EQ(TimelinePlan::WholeBeatRowAtOrAbove(2, [&](int64_t i) { return rows[static_cast<size_t>(i)]; }), 2);
}

TEST(TimelinePlan, RowForBeat100FindsTheFirstRowOfAKey)
{
    EXPECT_EQ(TimelinePlan::RowForBeat100(std::vector<int64_t>{}, 0), -1);
    // The list may hold a key twice; the search returns the first of them.
    const std::vector<int64_t> rows = {0, 50, 100, 133, 133, 200};
    EXPECT_EQ(TimelinePlan::RowForBeat100(rows, 0), 0);
    EXPECT_EQ(TimelinePlan::RowForBeat100(rows, 133), 3);
    // A key that no row holds, negative ones included, gives -1.
    EXPECT_EQ(TimelinePlan::RowForBeat100(rows, 150), -1);
    EXPECT_EQ(TimelinePlan::RowForBeat100(rows, -500), -1);
}
