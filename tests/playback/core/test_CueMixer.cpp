#include "CueMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Mixes the next n frames of a stereo mixer; the left channel in full scale
// units, after checking that the right one is the same (the cues are mono).
std::vector<double> MixLeft(CueMixer& mixer, int n)
{
    std::vector<int16_t> out(static_cast<size_t>(n) * 2, 12345);
    mixer.Mix(out.data(), n);
    std::vector<double> left;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(out[2 * i], out[2 * i + 1]) << "frame " << i;
        left.push_back(out[2 * i] / 32767.0);
    }
    return left;
}

void ExpectFrames(const std::vector<double>& got, const std::vector<double>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1.0 / 32767) << "frame " << i;
}

}  // namespace

TEST(CueMixer, OverlappingVoicesAddUpAndEndWithTheirSound)
{
    CueMixer mixer(2, 2);
    mixer.SetClip(0, {0.25f, 0.25f, 0.25f});
    mixer.SetClip(1, {0.5f, -0.5f});
    EXPECT_FALSE(mixer.Busy());
    ExpectFrames(MixLeft(mixer, 2), {0, 0});  // silence while nothing plays
    mixer.Start(0, 2);
    mixer.Start(1, 3);
    EXPECT_TRUE(mixer.Busy());
    ExpectFrames(MixLeft(mixer, 5), {0.25, 0.75, -0.25, 0, 0});
    EXPECT_FALSE(mixer.Busy());
    EXPECT_EQ(mixer.Rendered(), 7);
}

TEST(CueMixer, ANewStartRestartsTheVoice)
{
    CueMixer mixer(1, 2);
    mixer.SetClip(0, {0.1f, 0.2f, 0.3f, 0.4f});
    mixer.Start(0, 0);
    ExpectFrames(MixLeft(mixer, 2), {0.1, 0.2});
    mixer.Start(0, 0);  // already rendered: from the next frame on
    ExpectFrames(MixLeft(mixer, 5), {0.1, 0.2, 0.3, 0.4, 0});

    // A restart due later lets the voice play on until then, in the period.
    mixer.Start(0, mixer.Rendered());
    mixer.Start(0, mixer.Rendered() + 3);
    ExpectFrames(MixLeft(mixer, 6), {0.1, 0.2, 0.3, 0.1, 0.2, 0.3});
}

TEST(CueMixer, StartsAtItsFrameInsideOrAfterThePeriod)
{
    CueMixer mixer(1, 2);
    mixer.SetClip(0, {0.5f, 0.25f});
    mixer.Start(0, 3);   // inside the first period
    mixer.Start(0, 9);   // after it, in the next
    mixer.Start(0, 6);   // given out of order
    ExpectFrames(MixLeft(mixer, 5), {0, 0, 0, 0.5, 0.25});
    ExpectFrames(MixLeft(mixer, 5), {0, 0.5, 0.25, 0, 0.5});
    ExpectFrames(MixLeft(mixer, 2), {0.25, 0});
}

TEST(CueMixer, CancellingDropsWhatWaitsAndLetsWhatPlaysEnd)
{
    CueMixer mixer(2, 2);
    mixer.SetClip(0, {0.1f, 0.2f, 0.3f});
    mixer.SetClip(1, {0.5f, 0.5f});
    mixer.Start(0, 0);
    mixer.Start(1, 4);
    mixer.Start(0, 6);
    ExpectFrames(MixLeft(mixer, 2), {0.1, 0.2});
    mixer.CancelPending();
    ExpectFrames(MixLeft(mixer, 8), {0.3, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(mixer.Busy());
    mixer.Start(1, mixer.Rendered() + 1);  // cues after the cancelling sound again
    ExpectFrames(MixLeft(mixer, 3), {0, 0.5, 0.5});
}

TEST(CueMixer, GainAndClipping)
{
    CueMixer mixer(3, 1);
    for (int v = 0; v < 3; ++v)
        mixer.SetClip(v, {0.6f, -0.6f, 0.2f});
    for (int v = 0; v < 3; ++v)
        mixer.Start(v, 0);
    int16_t out[3];
    mixer.Mix(out, 3);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32767);
    EXPECT_NEAR(out[2], 0.6 * 32767, 1);

    mixer.SetGain(0.5f);
    for (int v = 0; v < 3; ++v)
        mixer.Start(v, mixer.Rendered());
    mixer.Mix(out, 3);
    EXPECT_NEAR(out[0], 0.9 * 32767, 1);
    EXPECT_NEAR(out[2], 0.3 * 32767, 1);
}

TEST(CueMixer, SilentOrUnknownVoicesAndResetAreHarmless)
{
    CueMixer mixer(2, 2);
    mixer.SetClip(1, {0.5f});
    mixer.Start(0, 0);   // a sound that did not load
    mixer.Start(7, 0);   // no such voice
    mixer.Start(-1, 0);
    EXPECT_FALSE(mixer.Busy());
    ExpectFrames(MixLeft(mixer, 2), {0, 0});

    mixer.Start(1, 100);
    mixer.Reset();
    EXPECT_FALSE(mixer.Busy());
    EXPECT_EQ(mixer.Rendered(), 0);
    ExpectFrames(MixLeft(mixer, 2), {0, 0});

    // While a stalled device takes nothing, waiting starts do not pile up:
    // beyond the limit the earliest give way. Each start sounds one frame.
    const int starts = static_cast<int>(CueMixer::kMaxPending) + 20;
    for (int i = 0; i < starts; ++i)
        mixer.Start(1, mixer.Rendered() + 10 + 2 * i);
    int sounded = 0;
    for (double frame : MixLeft(mixer, 10 + 2 * starts))
        sounded += frame > 0.25 ? 1 : 0;
    EXPECT_EQ(sounded, static_cast<int>(CueMixer::kMaxPending));
}

TEST(StreamClock, TurnsHearingTimesIntoStreamFrames)
{
    StreamClock clock(1000);
    EXPECT_EQ(clock.StartFrame(100.5, 40), 40);  // nothing known yet: at once
    clock.Observe(100.0, 5000);
    EXPECT_EQ(clock.FrameAt(100.25), 5250);
    EXPECT_EQ(clock.StartFrame(100.25, 5100), 5250);  // ahead: at its frame
    EXPECT_EQ(clock.StartFrame(100.05, 5100), 5100);  // past: at once
    EXPECT_EQ(clock.StartFrame(0, 5100), 5100);       // no time given

    // Readings that jitter by a few frames around the truth are averaged.
    for (int i = 1; i <= 200; ++i)
        clock.Observe(100.0 + i * 0.02, 5000 + i * 20 + (i % 2 ? 8 : -8));
    EXPECT_NEAR(clock.FrameAt(110.0), 15000, 2);

    // A jump (the stream ran dry, or started again) is taken at once.
    clock.Observe(110.0, 14000);
    EXPECT_EQ(clock.FrameAt(110.0), 14000);
    clock.Reset();
    EXPECT_FALSE(clock.Known());
}
