#include "Follower.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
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

// ---------------------------------------------------------------------------
// The smoother and the cue scheduler against simulated players. A simulation
// runs in 1 ms steps: the song's true position ("truth") advances while the
// audio plays; the back end refreshes the reading it reports every `period`,
// each time a little stale; the follower reads it every 10 ms like the window's
// timer and hands cues to a fake output that can cancel the ones not yet heard.

namespace {

// Playback that starts this little after a row's start (10 ms in, after
// selecting the row) still sounds that row.
constexpr double kOnRowStart = 0.02;

enum class Act { Play, Pause, Seek, ReportStall, AudioStall };
struct Event {
    int ms;
    Act act;
    double value = 0.0;  // Seek: where to; the stalls: how long; Pause: how far the paused reading falls back
};

struct Trace {
    const char* name;
    int periodMs = 2;       // the back end refreshes its reading this often
    int maxStaleMs = 0;     // each refresh reports the truth of up to this long ago
    int startDelayMs = 0;   // after Play the audio (and its reading) stands still this long
    std::vector<Event> events;
    int endMs = 0;
    double earlyBound = 0.0015;      // how far the position may run ahead of the truth
    double cueLateBound = 0.003;     // how late an on-time cue may be heard
    double medianBound = 0.003;      // ...the median of such cues
    double spreadBound = 0.003;      // ...and the 95th percentile of their distance from that median
    std::pair<double, double> exempt = {0, 0};  // truths whose rows may be missing or off
};

struct Tick {
    double clock, truth;
    PlayPosition pos;
};
struct HandedCue {
    int64_t key;
    double requested, hearAt;
    int segment;
    bool cancelled = false;
    double heard() const { return std::max(requested, hearAt); }
};
struct Label {
    int64_t key;
    double clock, truth;
    int segment;
    bool playing;
};

struct Simulation {
    std::vector<int64_t> keys;  // half-beat rows
    TempoBPM tempo{120.0, 0.0};
    std::vector<Tick> ticks;
    std::vector<HandedCue> cues;
    std::vector<Label> labels;
    // (row, segment) -> the clock when the song reached the row's start in that
    // segment; a row that a segment starts on (or just after) counts as reached
    // when the audio starts.
    std::map<std::pair<size_t, int>, double> crossing;
    std::vector<double> segmentStartTruth;
    int seeks = 0;

    explicit Simulation(int rows)
    {
        for (int64_t r = 0; r < rows; ++r)
            keys.push_back(r * 50);
    }

    double timeOf(int64_t key) const { return tempo.TimeForBeat(static_cast<double>(key) / 100.0); }

    void run(const Trace& t)
    {
        PositionSmoother smoother;
        CueScheduler scheduler;
        int64_t line = 0;
        const auto keyAt = [this](int64_t row) { return keys.at(static_cast<size_t>(row)); };
        const int64_t rowCount = static_cast<int64_t>(keys.size());

        bool playing = false;
        int audioStartMs = 0, audioStallUntil = -1, reportStallUntil = -1, lastEventMs = 0;
        std::vector<double> truthAt(static_cast<size_t>(t.endMs) + 1, 0.0);
        double truth = 0.0, reported = 0.0;
        int segment = 0;
        segmentStartTruth = {0.0};
        uint32_t rng = 12345;

        for (int ms = 0; ms <= t.endMs; ++ms) {
            const double clock = 1000.0 + ms / 1000.0;
            for (const Event& e : t.events) {
                if (e.ms != ms)
                    continue;
                switch (e.act) {
                case Act::Play: playing = true; audioStartMs = ms + t.startDelayMs; break;
                case Act::Pause:
                    // Some back ends, once paused, report a little less than they did while playing.
                    playing = false;
                    reported = truth - e.value;
                    break;
                case Act::Seek:
                    truth = reported = e.value;
                    lastEventMs = ms;
                    segmentStartTruth.push_back(truth);
                    ++segment;
                    break;
                case Act::ReportStall: reportStallUntil = ms + static_cast<int>(e.value * 1000); break;
                case Act::AudioStall: audioStallUntil = ms + static_cast<int>(e.value * 1000); break;
                }
            }
            if (ms > 0 && playing && ms > audioStartMs && ms > audioStallUntil) {
                const double before = truth;
                truth += 0.001;
                for (size_t r = 0; r < keys.size(); ++r) {
                    const double rt = timeOf(keys[r]);
                    if (rt < truth && rt >= segmentStartTruth.back() - kOnRowStart)
                        crossing.try_emplace({r, segment}, clock - 0.001 + std::max(0.0, rt - before));
                }
            }
            truthAt[static_cast<size_t>(ms)] = truth;
            if (playing && ms % t.periodMs == 0 && ms > reportStallUntil) {
                rng = rng * 1664525u + 1013904223u;
                const int stale = t.maxStaleMs == 0 ? 0 : static_cast<int>((rng >> 8) % (t.maxStaleMs + 1));
                reported = truthAt[static_cast<size_t>(std::max(ms - stale, lastEventMs))];
            }
            if (ms % 10 != 0)
                continue;

            // The window's tick.
            const PlayPosition pos = smoother.Update(reported, playing, clock);
            ticks.push_back({clock, truth, pos});
            if (pos.seeked)
                ++seeks;
            if (scheduler.Follow(pos, tempo, clock))
                for (HandedCue& c : cues)
                    if (c.heard() > clock)
                        c.cancelled = true;
            if (Follower::Step(line, rowCount, keyAt, &tempo, pos.seconds))
                labels.push_back({keyAt(line), clock, truth, segment, pos.playing});
            if (pos.trusted)
                scheduler.Schedule(line, rowCount, keyAt, tempo, pos.seconds, clock,
                                   [&](int64_t row, double hearAt) {
                                       cues.push_back({keyAt(row), clock, hearAt, segment});
                                   });
        }
    }
};

void checkTrace(const Trace& t)
{
    SCOPED_TRACE(t.name);
    Simulation sim(200);
    sim.run(t);
    const auto exempt = [&](double truth) { return truth >= t.exempt.first && truth <= t.exempt.second; };

    // Seeks are seen exactly where the author seeks.
    EXPECT_EQ(sim.seeks, std::count_if(t.events.begin(), t.events.end(), [](const Event& e) { return e.act == Act::Seek; }));

    // Between seeks the position never steps back, pausing included, and
    // never runs ahead of the song by more than the bound.
    for (size_t i = 1; i < sim.ticks.size(); ++i) {
        const Tick& a = sim.ticks[i - 1];
        const Tick& b = sim.ticks[i];
        if (!b.pos.seeked) {
            EXPECT_GE(b.pos.seconds, a.pos.seconds) << "at " << b.clock;
        }
        EXPECT_LE(b.pos.seconds - b.truth, t.earlyBound) << "at " << b.clock;
        if (b.pos.playing && a.pos.playing && b.pos.trusted && !exempt(b.truth)) {
            EXPECT_GE(b.pos.seconds - b.truth, -t.cueLateBound - 0.01) << "at " << b.clock;
        }
    }

    // Each row's label at most once per segment, and not before the song reaches the row.
    for (size_t i = 0; i < sim.labels.size(); ++i) {
        const Label& l = sim.labels[i];
        if (l.playing) {
            EXPECT_GE(l.truth, sim.timeOf(l.key) - t.earlyBound) << "label " << l.key;
        }
        for (size_t j = 0; j < i; ++j) {
            EXPECT_FALSE(sim.labels[j].key == l.key && sim.labels[j].segment == l.segment) << "label " << l.key << " twice";
        }
    }

    EXPECT_GE(sim.crossing.size(), 8u);  // the song passed enough rows to judge by
    std::vector<double> errors;          // heard minus reached, of the cues handed over in time
    // Cues: every row the song passed from the start of a segment on is heard
    // exactly once in that segment, on time, never before the song gets there.
    for (size_t r = 0; r < sim.keys.size(); ++r) {
        const int64_t key = sim.keys[r];
        const double rowTime = sim.timeOf(key);
        for (int seg = 0; seg < static_cast<int>(sim.segmentStartTruth.size()); ++seg) {
            std::vector<const HandedCue*> heard;
            for (const HandedCue& c : sim.cues)
                if (c.key == key && c.segment == seg && !c.cancelled)
                    heard.push_back(&c);
            const auto reached = sim.crossing.find({r, seg});
            const bool due = reached != sim.crossing.end();
            if (exempt(rowTime) && heard.empty())
                continue;
            if (!due) {
                EXPECT_TRUE(heard.empty()) << "row " << key << " segment " << seg << " heard but never reached";
                continue;
            }
            ASSERT_EQ(heard.size(), 1u) << "row " << key << " segment " << seg;
            const HandedCue& c = *heard.front();
            const double error = c.heard() - reached->second;
            // A cue handed over already late (playback starting on a row) comes at once.
            const double lateBound = c.hearAt < c.requested ? 0.07 : t.cueLateBound;
            if (!exempt(rowTime)) {
                EXPECT_GE(error, -0.0015) << "row " << key << " early";
            }
            EXPECT_LE(error, lateBound) << "row " << key << " late";
            if (c.hearAt >= c.requested && !exempt(rowTime))
                errors.push_back(error);
        }
    }
    ASSERT_FALSE(errors.empty());
    std::sort(errors.begin(), errors.end());
    const double median = errors[errors.size() / 2];
    std::vector<double> spread;
    for (double e : errors)
        spread.push_back(std::abs(e - median));
    std::sort(spread.begin(), spread.end());
    const double p95 = spread[std::min(spread.size() - 1, spread.size() * 95 / 100)];
    EXPECT_LE(median, t.medianBound);
    EXPECT_LE(p95, t.spreadBound);
}

}  // namespace

TEST(FollowerTraces, PositionLabelsAndCuesOnSimulatedBackEnds)
{
    const Trace traces[] = {
        // No audio server: fine steps, on the real clock; playing from the top clicks 1-1.
        {.name = "fine steps from the top", .events = {{0, Act::Play}, {3000, Act::Pause}}, .endMs = 3200},
        // A server with coarse reports: 40 ms steps, each 0-35 ms stale, a late start.
        {.name = "coarse stale steps",
         .periodMs = 40,
         .maxStaleMs = 35,
         .startDelayMs = 300,
         .events = {{0, Act::Play}, {12000, Act::Pause}},
         .endMs = 12200,
         .cueLateBound = 0.036,
         .medianBound = 0.005,
         .spreadBound = 0.010},
        // A server that holds the reading for 1.3 s after Play, audio and all, then runs.
        {.name = "late start",
         .startDelayMs = 1300,
         .events = {{0, Act::Play}, {3500, Act::Pause}},
         .endMs = 3700},
        // The reading stands still for 300 ms while the song plays on: rows in
        // the stall may stay silent, none sounds twice or early.
        {.name = "report stall",
         .periodMs = 10,
         .events = {{0, Act::Play}, {1100, Act::ReportStall, 0.3}, {3000, Act::Pause}},
         .endMs = 3200,
         .cueLateBound = 0.011,
         .exempt = {1.1, 1.45}},
        // The player itself stalls for 300 ms: the position runs ahead by at
        // most one reporting period, the cues already handed over may come early.
        {.name = "audio stall",
         .periodMs = 10,
         .events = {{0, Act::Play}, {1130, Act::AudioStall, 0.3}, {3000, Act::Pause}},
         .endMs = 3200,
         .earlyBound = 0.065,
         .cueLateBound = 0.011,
         .exempt = {1.1, 1.25}},
        // Pause mid-row and play on: nothing steps back, nothing twice, nothing lost.
        // The first rows after resuming are handed over on the few readings
        // seen by then, a quarter second ahead, so they spread a little more.
        {.name = "pause and resume",
         .periodMs = 40,
         .maxStaleMs = 35,
         .events = {{0, Act::Play}, {1730, Act::Pause}, {2200, Act::Play}, {8000, Act::Pause}},
         .endMs = 8200,
         .cueLateBound = 0.036,
         .medianBound = 0.005,
         .spreadBound = 0.025},
        // Paused 10 ms into a row, the reading falls back 20 ms, into the row before.
        {.name = "pause reads back",
         .events = {{0, Act::Play}, {1010, Act::Pause, 0.02}, {1500, Act::Play}, {2500, Act::Pause}},
         .endMs = 2700},
        // Seek back while playing, then forward: each seek starts afresh; a
        // seek onto a row's start (10 ms in, like selecting a row) sounds it.
        {.name = "seeks while playing",
         .periodMs = 2,
         .events = {{0, Act::Play}, {2130, Act::Seek, 1.01}, {3000, Act::Seek, 5.255}, {4000, Act::Pause}},
         .endMs = 4200},
        // Seek while paused, then play: the selected row sounds once playback starts.
        {.name = "seek while paused",
         .periodMs = 2,
         .startDelayMs = 200,
         .events = {{200, Act::Seek, 2.01}, {500, Act::Play}, {3000, Act::Pause}},
         .endMs = 3200},
    };
    for (const Trace& t : traces)
        checkTrace(t);
}

TEST(CueScheduler, HandsEachRowOverOnceByKeyWithTheMomentItIsDue)
{
    // A beat every 2 s, so that rows lie further apart than the look-ahead and
    // each tick below hands over at most one.
    const TempoBPM tempo(30.0, 0.0);
    std::vector<int64_t> keys{0, 50, 100, 150, 200};
    std::vector<std::pair<int64_t, double>> handed;
    CueScheduler s;
    const auto tick = [&](int64_t playRow, double p, double clock) {
        handed.clear();
        s.Schedule(playRow, static_cast<int64_t>(keys.size()), [&](int64_t r) { return keys.at(static_cast<size_t>(r)); },
                   tempo, p, clock, [&](int64_t row, double hearAt) { handed.emplace_back(keys.at(static_cast<size_t>(row)), hearAt); });
    };
    using Handed = std::vector<std::pair<int64_t, double>>;

    // Playing from the top: 1-1 is due at once, 5 ms late.
    EXPECT_FALSE(s.Follow({.seconds = 0.0, .seeked = true}, tempo, 10.0));
    tick(0, 0.005, 10.0);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].first, 0);
    EXPECT_NEAR(handed[0].second, 9.995, 1e-9);
    tick(0, 0.010, 10.005);
    EXPECT_EQ(handed, Handed{});

    // Rows far behind the position stay silent; the next row is handed over
    // 30 ms ahead, to be heard when the song gets there.
    tick(2, 2.97, 12.965);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].first, 150);
    EXPECT_NEAR(handed[0].second, 12.995, 1e-9);

    // A subdivision added above does not bring the row back.
    keys = {0, 25, 50, 100, 150, 200};
    tick(4, 2.98, 12.975);
    EXPECT_EQ(handed, Handed{});

    // Paused with row 200 handed over but not yet heard: it is cancelled and
    // handed over again when playback goes on.
    tick(4, 3.96, 13.955);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].first, 200);
    EXPECT_TRUE(s.Follow({.seconds = 3.96, .paused = true}, tempo, 13.96));
    EXPECT_FALSE(s.Follow({.seconds = 3.96, .paused = true}, tempo, 13.97));  // nothing left waiting
    tick(4, 3.97, 20.0);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].first, 200);
    EXPECT_NEAR(handed[0].second, 20.03, 1e-9);
}
