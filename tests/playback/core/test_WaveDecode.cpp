/*
 * Checks DecodeWave, which reads a RIFF WAVE file into one channel of floats and its rate, and
 * Resample, which converts samples to another rate by linear interpolation. The helpers build
 * little-endian chunks. Fmt writes a 16-byte format chunk and Data a sized data chunk, and Riff
 * wraps them with a size that counts WAVE plus the chunks. Each case changes one field of an
 * otherwise readable file.
 */
#include "WaveDecode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Le(uint32_t v, int bytes)
{
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

std::string Fmt(uint16_t tag, uint16_t bits, uint16_t channels = 1, uint32_t rate = 44100)
{
    // Byte rate and block align come from rate, channels and bits. For example, 16-bit mono at
    // 44100 Hz gives 88200 and 2.
    return "fmt " + Le(16, 4) + Le(tag, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * channels * bits / 8, 4)
           + Le(channels * bits / 8, 2) + Le(bits, 2);
}

std::string Riff(const std::string& chunks) { return "RIFF" + Le(4 + chunks.size(), 4) + "WAVE" + chunks; }

std::string Data(const std::string& bytes) { return "data" + Le(bytes.size(), 4) + bytes; }

std::string Zeros(int n) { return std::string(static_cast<size_t>(n), '\0'); }

}  // namespace

TEST(DecodeWave, AcceptsUncompressedFilesOnly)
{
    const struct {
        const char* what;
        std::string bytes;
        bool readable;
    } cases[] = {
        {"16-bit PCM", Riff(Fmt(1, 16) + Data(Zeros(8))), true},
        {"float", Riff(Fmt(3, 32) + Data(Zeros(8))), true},
        {"other chunk before fmt", Riff("LIST" + Le(3, 4) + "abc" + Zeros(1) + Fmt(1, 16) + Data(Zeros(4))), true},
        {"data chunk longer than the file", Riff(Fmt(1, 16)) + "data" + Le(1000, 4) + Zeros(4), true},
        {"compressed (ADPCM)", Riff(Fmt(2, 4) + Data(Zeros(8))), false},
        {"64-bit float", Riff(Fmt(3, 64) + Data(Zeros(16))), false},
        {"no data chunk", Riff(Fmt(1, 16)), false},
        {"empty data chunk", Riff(Fmt(1, 16) + Data("")), false},
        {"less than a frame of data", Riff(Fmt(1, 16, 2) + Data(Zeros(3))), false},
        {"data before fmt", Riff(Data(Zeros(8)) + Fmt(1, 16)), false},
        {"truncated fmt", Riff(Fmt(1, 16).substr(0, 14)), false},
        {"no channels", Riff(Fmt(1, 16, 0) + Data(Zeros(8))), false},
        {"not RIFF", "RIFX" + Riff(Fmt(1, 16) + Data(Zeros(8))).substr(4), false},
        {"empty file", "", false},
        {"huge chunk size", Riff("junk" + Le(0xFFFFFFF0u, 4) + Fmt(1, 16) + Data(Zeros(8))), false},
    };
    // The LIST chunk's three bytes take one pad byte, because RIFF chunks keep even lengths. A
    // data size past the file's end is still accepted, while a chunk size of 0xFFFFFFF0 is
    // refused.
    for (const auto& c : cases)
        EXPECT_EQ(DecodeWave(c.bytes).has_value(), c.readable) << c.what;
}

TEST(DecodeWave, SampleFormatsAndChannels)
{
    // Full scale down, zero, half scale up in each format.
    float half = 0.5f, minusOne = -1.0f;
    std::string floats(8, '\0');
    std::memcpy(floats.data(), &minusOne, 4);
    std::memcpy(floats.data() + 4, &half, 4);
    const struct {
        const char* what;
        std::string bytes;
        std::vector<float> mono;
    } cases[] = {
        {"8-bit is unsigned", Riff(Fmt(1, 8) + Data(std::string{'\x00', '\x80', '\xC0'})), {-1.0f, 0.0f, 0.5f}},
        {"16-bit", Riff(Fmt(1, 16) + Data(Le(0x8000, 2) + Le(0, 2) + Le(0x4000, 2))), {-1.0f, 0.0f, 0.5f}},
        {"24-bit", Riff(Fmt(1, 24) + Data(Le(0x800000, 3) + Le(0, 3) + Le(0x400000, 3))), {-1.0f, 0.0f, 0.5f}},
        {"32-bit", Riff(Fmt(1, 32) + Data(Le(0x80000000u, 4) + Le(0x40000000, 4))), {-1.0f, 0.5f}},
        {"float", Riff(Fmt(3, 32) + Data(floats)), {-1.0f, 0.5f}},
        {"stereo is averaged", Riff(Fmt(1, 16, 2) + Data(Le(0x4000, 2) + Le(0, 2) + Le(0xC000, 2) + Le(0xC000, 2))),
         {0.25f, -0.5f}},
    };
    // 8-bit samples are offset by 128; the wider ones are signed. So 0xC0 gives (192 - 128) / 128
    // = 0.5, and 0x4000 gives 16384 / 32768 = 0.5. Stereo averages each pair: (0.5 + 0) / 2 =
    // 0.25.
    for (const auto& c : cases) {
        const auto wave = DecodeWave(c.bytes);
        ASSERT_TRUE(wave) << c.what;
        EXPECT_EQ(wave->rate, 44100) << c.what;
        ASSERT_EQ(wave->mono.size(), c.mono.size()) << c.what;
        for (size_t i = 0; i < c.mono.size(); ++i)
            EXPECT_NEAR(wave->mono[i], c.mono[i], 1e-6) << c.what << " sample " << i;
    }
}

TEST(Resample, KeepsTheDurationAndInterpolates)
{
    const std::vector<float> ramp = {0.0f, 0.5f, 1.0f, 0.5f};
    EXPECT_EQ(Resample(ramp, 44100, 44100), ramp);
    // Doubling the rate doubles the length, and new samples fall halfway between old ones. The
    // last sample has no input after it, so it repeats 0.5.
    const std::vector<float> up = Resample(ramp, 24000, 48000);
    const std::vector<float> want = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.5f};
    ASSERT_EQ(up.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(up[i], want[i], 1e-6) << i;
    // The output length is the input length times the new rate over the old, so one second stays
    // one second either way.
    EXPECT_EQ(Resample(std::vector<float>(44100, 0.1f), 44100, 48000).size(), 48000u);
    EXPECT_EQ(Resample(std::vector<float>(48000, 0.1f), 48000, 44100).size(), 44100u);
}
