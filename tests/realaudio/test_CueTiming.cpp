// The judge of the real-audio test on recordings made here: the song's
// clicks in the left channel and the program's cue sounds in both, as a
// good program gives them after a start-up like the real one; each case
// spoils one thing and the judge must say so (or, for what a good program
// may show, must not).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <map>
#include <string>
#include <vector>

#include "CueTiming.h"

namespace {

using CueTiming::Recording;
using CueTiming::Sounds;
using CueTiming::Verdict;
using TimingSong::Cue;
using TimingSong::kFramesPerBeat;
using TimingSong::kRate;

constexpr int64_t kLead = kRate;      // silence before the song's first click
constexpr double kGoodOffsetMs = -4;  // where a good program's cues lie
constexpr double kGoodStartMs = 40;   // Play to the song's first click, in a good take

int64_t Frames(double ms)
{
    return static_cast<int64_t>(ms * kRate / 1000);
}

const Sounds& TheSounds()
{
    static const Sounds sounds = *CueTiming::ReadSounds(KORVANE_SOUND_DIR);
    return sounds;
}

// What is heard, before it is rendered: where each song click and each cue starts.
struct Take {
    TimingSong::Layout layout = TimingSong::Short(24);
    std::map<int, int64_t> clicks;  // beat -> frame
    struct Sound {
        Cue cue;
        int64_t frame;
        int64_t dryAt = -1;  // frames into the sound where the output ran dry
        int64_t dryFor = 0;
    };
    std::vector<Sound> cues;
    int64_t playFrame = kLead - Frames(kGoodStartMs);

    int64_t RowFrame(int row) const { return clicks.at(row / 2) + (row % 2) * kFramesPerBeat / 2; }
    std::vector<Sound>::iterator CueAt(int row)
    {
        return std::find_if(cues.begin(), cues.end(), [&](const Sound& s) {
            return std::abs(s.frame - RowFrame(row)) < kFramesPerBeat / 4;
        });
    }
};

// A good program's take: the song heard soon after Play, every row from 1-1
// on sounding kGoodOffsetMs from its beat's click, give or take a
// millisecond, and before the song the row the window opened on.
Take GoodTake()
{
    Take t;
    for (int beat = 0; beat < t.layout.beats; ++beat)
        t.clicks[beat] = kLead + beat * kFramesPerBeat;
    t.cues.push_back({Cue::Tick, kLead - Frames(700)});
    for (const TimingSong::Row& row : TimingSong::ExpectedCues(t.layout))
        t.cues.push_back({row.cue, t.RowFrame(row.halfBeat) + Frames(kGoodOffsetMs + (row.halfBeat * 7 % 5 - 2) * 0.5)});
    return t;
}

void Add(std::vector<float>& out, const std::vector<float>& sound, int64_t at)
{
    for (size_t i = 0; i < sound.size(); ++i) {
        const int64_t j = at + static_cast<int64_t>(i);
        if (j >= 0 && j < static_cast<int64_t>(out.size()))
            out[static_cast<size_t>(j)] += sound[i];
    }
}

Recording Render(const Take& t)
{
    const size_t frames = static_cast<size_t>(kLead + (t.layout.seconds + 0.5) * kRate);
    Recording r;
    r.left.assign(frames, 0.0f);
    r.right.assign(frames, 0.0f);
    for (const auto& [beat, frame] : t.clicks)
        Add(r.left, TimingSong::Click(beat), frame);
    for (const Take::Sound& s : t.cues) {
        std::vector<float> sound = TheSounds().Of(s.cue);
        if (s.dryAt >= 0)
            sound.insert(sound.begin() + s.dryAt, static_cast<size_t>(s.dryFor), 0.0f);
        Add(r.left, sound, s.frame);
        Add(r.right, sound, s.frame);
    }
    return r;
}

struct Case {
    const char* name;
    std::function<void(Take&)> spoil;
    bool passes;
    std::string failure;  // a part of the one failure line expected
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

std::string Failures(const Verdict& v)
{
    std::string all;
    for (const std::string& f : v.failures)
        all += f + "\n";
    return all;
}

const int kRow = 2 * 10;           // a whole beat well into the song: 3-3
const int kTargetRow = kRow + 3;   // 3-4+, a Bash
const int kEmptyRow = kRow + 1;    // 3-3+, no target

const Case kCases[] = {
    {"a good take", [](Take&) {}, true, ""},
    {"a sound split by a stall of the output counts once",
     [](Take& t) {
         auto tock = t.CueAt(kRow);
         tock->dryAt = Frames(20);
         tock->dryFor = Frames(30);
     },
     true, ""},
    {"a song that stutters once after its start-up moves the rows with it",
     [](Take& t) {
         for (auto& [beat, frame] : t.clicks)
             if (beat >= 16)
                 frame += Frames(40);
         for (Take::Sound& s : t.cues)
             if (s.frame > t.RowFrame(31))
                 s.frame += Frames(40);
     },
     true, ""},
    {"a target sound so early that it lies nearer the row before counts as early",
     [](Take& t) { t.CueAt(kTargetRow)->frame -= Frames(170); }, true, ""},
    {"a missing metronome click", [](Take& t) { t.cues.erase(t.CueAt(kRow)); }, false, "1 row(s) without their sound"},
    {"a missing target sound", [](Take& t) { t.cues.erase(t.CueAt(kTargetRow)); }, false, "1 row(s) without their sound"},
    {"a click heard twice",
     [](Take& t) { t.cues.push_back({Cue::Tock, t.CueAt(kRow)->frame + Frames(70)}); }, false,
     "1 sound(s) heard twice"},
    {"a Tick where a Tock belongs", [](Take& t) { t.CueAt(kRow)->cue = Cue::Tick; }, false,
     "1 metronome click(s) of the wrong kind"},
    {"a Tock on a half beat without a target",
     [](Take& t) { t.cues.push_back({Cue::Tock, t.RowFrame(kEmptyRow)}); }, false, "1 sound(s) where none belongs"},
    {"cues late beyond the bound",
     [](Take& t) {
         for (Take::Sound& s : t.cues)
             s.frame += Frames(CueTiming::kMedianBoundMs + 3 - kGoodOffsetMs);
     },
     false, "median offset"},
    {"cues early beyond the bound",
     [](Take& t) {
         for (Take::Sound& s : t.cues)
             s.frame -= Frames(CueTiming::kMedianBoundMs + 3 + kGoodOffsetMs);
     },
     false, "median offset"},
    {"one cue in ten scattered beyond the spread bound",
     [](Take& t) {
         int n = 0;
         for (Take::Sound& s : t.cues)
             if (++n % 10 == 0)
                 s.frame += Frames(CueTiming::kSpreadBoundMs + 4);
     },
     false, "p95 of |offset - median|"},
    {"the first rows lost to a late start",
     [](Take& t) {
         t.cues.erase(t.CueAt(0));
         t.cues.erase(t.CueAt(1));
     },
     false, "2 row(s) without their sound"},
    {"a song heard late after Play", [](Take& t) { t.playFrame = kLead - Frames(CueTiming::kStartBoundMs + 20); },
     false, "first heard"},
    {"a song whose first click is lost", [](Take& t) { t.clicks.erase(0); }, false, "first click (1-1) is not heard"},
    {"a recording that stops before the song's last click", [](Take& t) { t.clicks.erase(t.layout.beats - 1); },
     false, "last click"},
};

class JudgeCases : public ::testing::TestWithParam<Case> {};

TEST_P(JudgeCases, GivesItsVerdict)
{
    const Case& c = GetParam();
    Take take = GoodTake();
    c.spoil(take);
    const Verdict v = CueTiming::Judge(Render(take), TheSounds(), take.layout, take.playFrame);
    EXPECT_EQ(v.passed, c.passes) << v.report;
    if (!c.passes) {
        ASSERT_EQ(v.failures.size(), 1u) << v.report;
        EXPECT_NE(v.failures.front().find(c.failure), std::string::npos) << Failures(v);
    }
}

INSTANTIATE_TEST_SUITE_P(Recordings, JudgeCases, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(JudgeFindings, AGoodTakeIsMeasuredAsMade)
{
    const Take take = GoodTake();
    const Verdict v = CueTiming::Judge(Render(take), TheSounds(), take.layout, take.playFrame);
    // Every row from 1-1 on; the row sounded before the song is not one of them.
    EXPECT_EQ(v.measured, static_cast<int>(TimingSong::ExpectedCues(take.layout).size()));
    EXPECT_NEAR(v.medianMs, kGoodOffsetMs, 0.6);
    EXPECT_LE(v.spreadMs, 1.1);
    EXPECT_NEAR(v.startMs, kGoodStartMs, 0.1);
    EXPECT_TRUE(v.startedAtOnce);
    EXPECT_TRUE(v.heardToEnd);
    EXPECT_NE(v.report.find("Before the song, not judged: Tick at"), std::string::npos) << v.report;
}

TEST(JudgeFindings, OnlyTimingAndMissesAskForASecondTake)
{
    Take late = GoodTake();
    late.cues.erase(late.CueAt(kRow));
    for (Take::Sound& s : late.cues)
        s.frame += Frames(CueTiming::kMedianBoundMs + 3 - kGoodOffsetMs);
    EXPECT_TRUE(CueTiming::Judge(Render(late), TheSounds(), late.layout).timingOrMissesOnly);

    Take slow = GoodTake();
    slow.playFrame -= Frames(CueTiming::kStartBoundMs);
    const Verdict start = CueTiming::Judge(Render(slow), TheSounds(), slow.layout, slow.playFrame);
    EXPECT_FALSE(start.startedAtOnce);
    EXPECT_TRUE(start.timingOrMissesOnly);

    Take doubled = GoodTake();
    doubled.cues.push_back({Cue::Tock, doubled.CueAt(kRow)->frame + Frames(70)});
    const Verdict v = CueTiming::Judge(Render(doubled), TheSounds(), doubled.layout);
    EXPECT_FALSE(v.passed);
    EXPECT_FALSE(v.timingOrMissesOnly);
}

}  // namespace
