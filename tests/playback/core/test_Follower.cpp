#include "Follower.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// A tempo map that gives whatever beat the test sets, whatever the time.
class FixedBeat : public Tempo {
public:
    double beat = 0.0;
    double BeatForTime(double) const override { return beat; }
};

// Row keys with a count of the keys read, to show the search reads few rows.
struct Rows {
    std::vector<int64_t> keys;
    mutable int reads = 0;
    int64_t count() const { return static_cast<int64_t>(keys.size()); }
    auto keyAt() const
    {
        return [this](int64_t row) {
            ++reads;
            return keys.at(static_cast<size_t>(row));
        };
    }
};

LineArray rowWith(int64_t key, std::initializer_list<std::pair<const char*, const char*>> typeAndLevels)
{
    LineArray row(key);
    int64_t position = 1;
    for (const auto& [type, levels] : typeAndLevels) {
        BeatLine l;
        l.SetBeatHundredth(key);
        l.EventType = type;
        l.Levels = levels;
        l.Position = position++;
        row.Append(l);
    }
    return row;
}

}  // namespace

TEST(FollowerSearch, ForwardEntersPastTheKeyBackwardStopsAtIt)
{
    const Rows rows{{0, 50, 100, 150}};
    struct Case {
        int64_t from, h, row;
    } cases[] = {
        {0, 50, 0},    // forward: a row is entered only once h exceeds its key
        {0, 51, 1},
        {0, 101, 2},
        {2, 50, 1},    // backward: a key equal to h is entered from above
        {2, 49, 0},
        {2, 100, 2},
        {1, -7, 0},    // before beat 0
        {3, -1, 0},
        {0, 100000, 3}, // past the last row
        {3, 151, 3},
        {1, 75, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Follower::FindRow(c.from, rows.count(), c.h, rows.keyAt()), c.row) << "from " << c.from << " h " << c.h;
}

TEST(FollowerSearch, ReadsOnlyTheRowsItPasses)
{
    Rows rows;
    for (int64_t k = 0; k < 100000; ++k)
        rows.keys.push_back(k * 50);
    rows.reads = 0;
    EXPECT_EQ(Follower::FindRow(60000, rows.count(), 60000 * 50 + 1, rows.keyAt()), 60000);
    EXPECT_LE(rows.reads, 2);
    rows.reads = 0;
    EXPECT_EQ(Follower::FindRow(60000, rows.count(), 60001 * 50 + 1, rows.keyAt()), 60001);
    EXPECT_LE(rows.reads, 3);
    rows.reads = 0;
    EXPECT_EQ(Follower::FindRow(60000, rows.count(), 59999 * 50, rows.keyAt()), 59999);
    EXPECT_LE(rows.reads, 3);
}

TEST(FollowerStep, ClampsAnnouncesOnlyOnChangeAndOnlyTheLastRow)
{
    Rows rows;
    for (int64_t k = 0; k <= 100; ++k)
        rows.keys.push_back(k * 100);
    FixedBeat tempo;
    const auto keyAt = rows.keyAt();

    // No rows: clamps to -1 without touching the tempo map (null here).
    int64_t line = 0;
    Rows none;
    EXPECT_FALSE(Follower::Step(line, none.count(), none.keyAt(), nullptr, 0.0));
    EXPECT_EQ(line, -1);

    // Rows appear: the first tick clamps to the last row and ends...
    tempo.beat = 0.5;
    EXPECT_FALSE(Follower::Step(line, rows.count(), keyAt, &tempo, 0.0));
    EXPECT_EQ(line, 100);
    // ...the next walks back to the play position's row.
    EXPECT_TRUE(Follower::Step(line, rows.count(), keyAt, &tempo, 0.0));
    EXPECT_EQ(line, 0);
    EXPECT_FALSE(Follower::Step(line, rows.count(), keyAt, &tempo, 0.0));

    // A jump from row 3 to row 40 in one tick lands on row 40 only.
    line = 3;
    tempo.beat = 40.5;
    EXPECT_TRUE(Follower::Step(line, rows.count(), keyAt, &tempo, 0.0));
    EXPECT_EQ(line, 40);

    // Floor, also below zero: beat -0.001 is h = -1, which stays on row 0.
    tempo.beat = 0.019999;
    line = 0;
    EXPECT_FALSE(Follower::Step(line, rows.count(), keyAt, &tempo, 0.0));
    tempo.beat = -0.001;
    EXPECT_EQ(Follower::PlayHundredth(-0.001), -1);
    EXPECT_FALSE(Follower::Step(line, rows.count(), keyAt, &tempo, 0.0));

    // A list that got shorter than the index clamps first.
    line = 500;
    EXPECT_FALSE(Follower::Step(line, rows.count(), keyAt, &tempo, 0.0));
    EXPECT_EQ(line, 100);

    // Without a tempo map or a number for the position nothing moves.
    line = 5;
    EXPECT_FALSE(Follower::Step(line, rows.count(), keyAt, nullptr, 0.0));
    tempo.beat = std::nan("");
    EXPECT_FALSE(Follower::Step(line, rows.count(), keyAt, &tempo, 0.0));
    tempo.beat = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(Follower::Step(line, rows.count(), keyAt, &tempo, 0.0));
    EXPECT_EQ(line, 100);
}

TEST(FollowerStep, TempoMapsAndTheHundredthAfterASelectedRow)
{
    // Selecting a row moves the player to the row's time + 0.01 s.
    const Rows rows{{0, 100, 200, 300, 400}};
    for (const auto& [bpm, row] : {std::pair{120.0, 3}, std::pair{40.0, 2}}) {
        const TempoBPM tempo(bpm, 0.0);
        int64_t line = 0;
        ASSERT_TRUE(Follower::Step(line, rows.count(), rows.keyAt(), &tempo, tempo.TimeForBeat(3.0) + 0.01));
        EXPECT_EQ(line, row) << bpm;
        // Back from the last row, both tempos reach the row.
        line = 4;
        Follower::Step(line, rows.count(), rows.keyAt(), &tempo, tempo.TimeForBeat(3.0) + 0.01);
        EXPECT_EQ(line, 3) << bpm;
    }
}

TEST(FollowerAnnounce, LabelByKey)
{
    const std::pair<int64_t, const char*> cases[] = {
        {0, "1-1"}, {300, "1-4"}, {400, "2-1"}, {433, "2-1"}, {450, "2-1"}, {1175, "3-4"}, {1600, "5-1"},
    };
    for (const auto& [key, label] : cases)
        EXPECT_EQ(Follower::LabelText(key), label) << key;
}

TEST(FollowerAnnounce, MetronomeOnWholeBeatsOnly)
{
    const std::pair<int64_t, CueSound> cases[] = {
        {0, CueSound::Tick},   {400, CueSound::Tick}, {450, CueSound::None}, {433, CueSound::None},
        {500, CueSound::Tock}, {600, CueSound::Tock}, {700, CueSound::Tock}, {800, CueSound::Tick},
    };
    for (const auto& [key, sound] : cases) {
        EXPECT_EQ(Follower::Announce(key, nullptr, "1234", false, true).metronome, sound) << key;
        EXPECT_EQ(Follower::Announce(key, nullptr, "1234", false, false).metronome, CueSound::None) << key;
    }
}

TEST(FollowerAnnounce, TargetSoundByLevelsAndCheckBoxes)
{
    const LineArray both = rowWith(400, {{"Slice", "1"}, {"Bash", "2"}});
    const LineArray sliceOnly = rowWith(400, {{"Slice", "12"}, {"Throw", "12"}});
    const LineArray throwOnly = rowWith(400, {{"Throw", "1234"}});

    EXPECT_EQ(Follower::TargetSound(&both, "12"), CueSound::Bash);  // Bash wins, whatever the order
    EXPECT_EQ(Follower::TargetSound(&both, "1"), CueSound::Slash);  // the Bash is for another level
    EXPECT_EQ(Follower::TargetSound(&both, "34"), CueSound::None);
    EXPECT_EQ(Follower::TargetSound(&both, ""), CueSound::None);
    EXPECT_EQ(Follower::TargetSound(&sliceOnly, "2"), CueSound::Slash);
    EXPECT_EQ(Follower::TargetSound(&throwOnly, "1234"), CueSound::None);
    EXPECT_EQ(Follower::TargetSound(nullptr, "1234"), CueSound::None);

    // Each combination of the two check boxes, on a whole-beat Bash row.
    struct Case {
        bool targets, metronome;
        CueSound target, click;
    } cases[] = {
        {false, false, CueSound::None, CueSound::None},
        {true, false, CueSound::Bash, CueSound::None},
        {false, true, CueSound::None, CueSound::Tick},
        {true, true, CueSound::Bash, CueSound::Tick},
    };
    for (const Case& c : cases) {
        const Announcement a = Follower::Announce(400, &both, "12", c.targets, c.metronome);
        EXPECT_EQ(a.label, "2-1");
        EXPECT_EQ(a.target, c.target) << c.targets << c.metronome;
        EXPECT_EQ(a.metronome, c.click) << c.targets << c.metronome;
    }
}

// The smoother with a fake clock: ticks of 10 ms.
TEST(PositionSmoother, PausedAndStartingFollowTheRawPosition)
{
    PositionSmoother s;
    EXPECT_EQ(s.Update(5.0, false, 100.00), 5.0);
    EXPECT_EQ(s.Update(9.0, false, 100.01), 9.0);  // a seek while paused shows at once
    // Playback starts, but the position has not moved yet (a late start): no running ahead.
    EXPECT_EQ(s.Update(9.0, true, 100.02), 9.0);
    EXPECT_EQ(s.Update(9.0, true, 100.30), 9.0);
    // It moves: from now on stalls are bridged.
    EXPECT_EQ(s.Update(9.01, true, 100.31), 9.01);
    EXPECT_NEAR(s.Update(9.01, true, 100.32), 9.02, 1e-9);
    EXPECT_NEAR(s.Update(9.01, true, 100.33), 9.03, 1e-9);
    // Paused: the raw position, even behind the smooth one.
    EXPECT_EQ(s.Update(9.015, false, 100.34), 9.015);
}

TEST(PositionSmoother, BridgesStepsAndStallsAndSnapsOnJumps)
{
    PositionSmoother s;
    double clock = 0.0;
    double raw = 1.0;
    s.Update(raw, true, clock);
    raw += 0.001, clock += 0.001;
    s.Update(raw, true, clock);  // moving

    // The back end reports in 40 ms steps: the result advances every tick and never steps back.
    double previous = s.Update(raw, true, clock);
    for (int tick = 1; tick <= 40; ++tick) {
        clock += 0.010;
        if (tick % 4 == 0)
            raw += 0.040;
        const double out = s.Update(raw, true, clock);
        EXPECT_GT(out, previous) << tick;
        EXPECT_NEAR(out, raw + (tick % 4) * 0.010, 1e-9) << tick;
        previous = out;
    }

    // Two ticks without a reading put the result 20 ms ahead of the last one; a
    // fresh reading then 10 ms behind it holds the result instead of stepping back.
    clock += 0.010;
    s.Update(raw, true, clock);
    clock += 0.010;
    const double ahead = s.Update(raw, true, clock);
    EXPECT_NEAR(ahead, raw + 0.020, 1e-9);
    clock += 0.010;
    raw += 0.010;
    EXPECT_EQ(s.Update(raw, true, clock), ahead);
    clock += 0.010;
    EXPECT_NEAR(s.Update(raw, true, clock), ahead, 1e-9);
    clock += 0.010;
    EXPECT_NEAR(s.Update(raw, true, clock), raw + 0.020, 1e-9);

    // A seek while playing (more than 30 ms away) snaps, backwards too.
    clock += 0.010;
    EXPECT_EQ(s.Update(0.5, true, clock), 0.5);
    clock += 0.010;
    EXPECT_EQ(s.Update(30.0, true, clock), 30.0);

    // A long stall is bridged for at most half a second.
    for (int tick = 1; tick <= 100; ++tick) {
        clock += 0.010;
        const double out = s.Update(30.0, true, clock);
        EXPECT_NEAR(out, 30.0 + std::min(tick * 0.010, PositionSmoother::kMaxExtrapolation), 1e-9) << tick;
    }
    // The player comes back well behind: snap.
    clock += 0.010;
    EXPECT_EQ(s.Update(30.02, true, clock), 30.02);

    s.Reset();
    EXPECT_EQ(s.Update(3.0, true, clock + 1.0), 3.0);
    EXPECT_EQ(s.Update(3.0, true, clock + 1.1), 3.0);
}
