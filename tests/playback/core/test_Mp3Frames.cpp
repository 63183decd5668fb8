/*
 * Exercises ScanMp3, which finds a Layer III stream in raw file bytes and reports its frames,
 * sample rate, length and whether a Xing, Info or VBRI header leads it. It also exercises
 * MakeSeekHeader and WithSeekHeader, which build such a header for a headerless stream and insert
 * it before the first frame. The helpers assemble files byte by byte: Header and FrameSize give a
 * frame's four header bytes and its length, and Frame pads a body with zeros to that length.
 * Id3v2, Id3v1 and Ape wrap the frames in tags whose contents look like frame headers, so a scan
 * must skip them.
 */
#include "Mp3Frames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// MPEG versions as the header writes them.
constexpr int Mpeg1 = 3, Mpeg2 = 2, Mpeg25 = 0;

// Holds raw header field indexes. spoil is XORed into the header only after Frame has sized the
// frame, so a spoiled frame keeps the length of the valid one.
struct FrameSpec {
    int version = Mpeg1;
    int rateIndex = 9;    // 128 kbit/s for MPEG-1, 80 for MPEG-2
    int sampleIndex = 0;  // 44100 Hz for MPEG-1
    bool mono = false;
    uint32_t spoil = 0;   // header bits flipped once the frame's size is known
};

uint32_t Header(const FrameSpec& f, bool padding = false)
{
    // Sets the sync bits, version, Layer III with no CRC, the rate indexes, the padding bit and,
    // for mono, single-channel mode.
    return 0xFFE00000u | (uint32_t(f.version) << 19) | (1u << 17) | (1u << 16) | (uint32_t(f.rateIndex) << 12)
           | (uint32_t(f.sampleIndex) << 10) | (padding ? 1u << 9 : 0u) | (f.mono ? 3u << 6 : 0u);
}

std::string Be(uint32_t v, int bytes = 4)
{
    std::string s;
    for (int i = bytes - 1; i >= 0; --i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

std::string Le(uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

int FrameSize(const FrameSpec& f, bool padding)
{
    static const int Rates1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int Rates2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int Samples[] = {44100, 48000, 32000};
    const bool mpeg1 = f.version == Mpeg1;
    // MPEG-2 halves the base sample rate and MPEG-2.5 quarters it: index 2 under MPEG-2.5 gives
    // 32000 >> 2 = 8000 Hz.
    const int rate = Samples[f.sampleIndex] >> (mpeg1 ? 0 : f.version == Mpeg2 ? 1 : 2);
    // Integer division truncates: 144 * 128 * 1000 / 44100 gives 417 bytes for the default frame,
    // or 418 with padding.
    return (mpeg1 ? 144 : 72) * (mpeg1 ? Rates1 : Rates2)[f.rateIndex] * 1000 / rate + (padding ? 1 : 0);
}

// One frame whose body is `body` followed by zeros (silence to a decoder).
std::string Frame(const FrameSpec& f, const std::string& body = {}, bool padding = false)
{
    std::string frame = Be(Header(f, padding) ^ f.spoil) + body;
    frame.resize(static_cast<size_t>(FrameSize(f, padding)), '\0');
    return frame;
}

// `count` frames; with `vbr` the bit rate changes from frame to frame.
std::string Frames(int count, FrameSpec f = {}, bool vbr = false)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (vbr)
            f.rateIndex = 5 + (i * 7) % 9;
        out += Frame(f, {}, i % 3 == 1);
    }
    return out;
}

// The first frame of a LAME-made file: a Xing (or Info) header with the
// frame count, and a LAME tag naming the encoder's delay and padding. With
// allFields, the header holds what LAME writes by default: the frame count,
// the byte count, the table of contents and the VBR scale, in that order.
std::string XingFrame(const char* id, uint32_t frames, int delay = -1, int padding = 0, bool allFields = false,
                      const FrameSpec& spec = {})
{
    // The seek header follows the side information, which takes 17 bytes for mono and 32 for
    // stereo in MPEG-1.
    std::string body(spec.mono ? 17 : 32, '\0');  // the side information
    if (allFields) {
        std::string toc;
        for (int i = 0; i < 100; ++i)
            toc += static_cast<char>(i * 256 / 100);
        // Flags 1|2|4|8 announce a frame count, byte count, table and scale. The byte count
        // assumes 417-byte frames, and the 100-entry table rises evenly from 0 to 253.
        body += std::string(id) + Be(1 | 2 | 4 | 8) + Be(frames) + Be(frames * 417) + toc + Be(78);
    } else {
        body += std::string(id) + Be(1 | 8) + Be(frames) + Be(0);  // frames and the VBR scale
    }
    if (delay >= 0)
        body += "LAME3.100" + std::string(12, '\0') + Be(uint32_t(delay) << 12 | uint32_t(padding), 3);
    return Frame(spec, body);
}

std::string VbriFrame(uint32_t frames)
{
    std::string body(32, '\0');
    // After the side information come VBRI, three 2-byte fields, a byte count of 100000, the frame
    // count and a table size of 0.
    body += "VBRI" + Be(1, 2) + Be(0, 2) + Be(75, 2) + Be(100000) + Be(frames) + Be(0, 2);
    return Frame({}, body);
}

std::string Id3v2(const std::string& body, bool footer = false)
{
    const uint32_t n = static_cast<uint32_t>(body.size());
    // The size is syncsafe, seven bits per byte with the top bit clear, so no size byte can look
    // like frame sync.
    const std::string size = {char((n >> 21) & 0x7F), char((n >> 14) & 0x7F), char((n >> 7) & 0x7F), char(n & 0x7F)};
    // Flag 0x10 announces a footer that repeats the header under 3DI. The size counts only the
    // body, so a scanner adds ten bytes for the header and ten for a footer.
    return "ID3" + std::string("\x04\x00", 2) + char(footer ? 0x10 : 0) + size + body
           + (footer ? "3DI" + std::string("\x04\x00", 2) + char(0x10) + size : "");
}

// The 125 bytes of 0xFF after TAG carry sync bits that a scan must not take for a frame.
std::string Id3v1() { return "TAG" + std::string(125, '\xFF'); }

std::string Ape(const std::string& items, bool withHeader)
{
    // The APE size covers the items and the 32-byte footer but not the header; flag bit 31 says a
    // header precedes the items.
    const uint32_t size = static_cast<uint32_t>(items.size() + 32);
    const uint32_t flags = withHeader ? 0x80000000u : 0u;
    const std::string footerFields = Le(2000) + Le(size) + Le(1) + Le(flags) + std::string(8, '\0');
    return (withHeader ? "APETAGEX" + footerFields : "") + items + "APETAGEX" + footerFields;
}

// Bytes that read as a frame header of the default stream, followed by more.
const std::string FalseSync = Be(Header({})) + std::string(40, '\xFF');

double Seconds(int frames, int samplesPerFrame = 1152, int rate = 44100)
{
    // For example, 100 default frames last 100 * 1152 / 44100 s, about 2.612 s.
    return double(frames) * samplesPerFrame / rate;
}

}  // namespace

TEST(ScanMp3, LengthOfEveryKindOfFile)
{
    const FrameSpec mpeg2{Mpeg2, 9, 0, false};    // 22050 Hz
    const FrameSpec mpeg25{Mpeg25, 4, 2, true};   // 8000 Hz, mono
    const FrameSpec mpeg1At48{Mpeg1, 14, 1, true};
    // A Xing or VBRI count overrides the frames actually present, and the header frame is not
    // counted. A LAME tag's delay and padding come off the samples, so 100 frames give (115200 -
    // 1576) / 44100 s.
    const struct {
        const char* what;
        std::string bytes;
        double seconds;
        bool hasSeekHeader;
    } cases[] = {
        {"CBR, no header", Frames(100), Seconds(100), false},
        {"VBR, no header", Frames(250, {}, true), Seconds(250), false},
        {"MPEG-2", Frames(40, mpeg2), Seconds(40, 576, 22050), false},
        {"MPEG-2.5, mono", Frames(40, mpeg25), Seconds(40, 576, 8000), false},
        {"MPEG-1 at 48 kHz, mono", Frames(40, mpeg1At48), Seconds(40, 1152, 48000), false},
        {"a single frame", Frames(1), Seconds(1), false},
        {"ID3v2 tag holding frame headers", Id3v2(FalseSync + FalseSync) + Frames(50, {}, true), Seconds(50), false},
        {"ID3v2 tag with a footer", Id3v2(FalseSync, true) + Frames(50), Seconds(50), false},
        {"two ID3v2 tags", Id3v2("a") + Id3v2(FalseSync) + Frames(50), Seconds(50), false},
        {"ID3v1 tag", Frames(50, {}, true) + Id3v1(), Seconds(50), false},
        {"APE tag with its header, then ID3v1", Frames(50) + Ape(FalseSync, true) + Id3v1(), Seconds(50), false},
        {"APE tag without a header", Frames(50) + Ape(FalseSync, false), Seconds(50), false},
        {"junk before the first frame", std::string(700, 'x') + FalseSync.substr(0, 4) + "junk" + Frames(30),
         Seconds(30), false},
        {"junk between frames", Frames(30) + std::string(333, '\0') + Frames(20, {}, true), Seconds(50), false},
        {"last frame cut short", Frames(30) + Frames(1).substr(0, 200), Seconds(30), false},
        {"Xing header: its count wins", XingFrame("Xing", 1000) + Frames(20, {}, true), Seconds(1000), true},
        {"Info header with a LAME tag", XingFrame("Info", 100, 576, 1000) + Frames(100),
         (100 * 1152 - 576 - 1000) / 44100.0, true},
        {"Xing header with every field, then a LAME tag", XingFrame("Xing", 100, 576, 1000, true) + Frames(100, {}, true),
         (100 * 1152 - 576 - 1000) / 44100.0, true},
        {"Info header with every field, then a LAME tag, mono",
         XingFrame("Info", 90, 576, 1584, true, {Mpeg1, 9, 0, true}) + Frames(90, {Mpeg1, 9, 0, true}),
         (90 * 1152 - 576 - 1584) / 44100.0, true},
        {"Xing header after ID3v2", Id3v2(FalseSync) + XingFrame("Xing", 60) + Frames(60, {}, true), Seconds(60),
         true},
        {"VBRI header", VbriFrame(500) + Frames(20, {}, true), Seconds(500), true},
    };
    for (const auto& c : cases) {
        const auto stream = ScanMp3(c.bytes);
        ASSERT_TRUE(stream) << c.what;
        EXPECT_NEAR(stream->Seconds(), c.seconds, 1e-9) << c.what;
        EXPECT_EQ(stream->hasSeekHeader, c.hasSeekHeader) << c.what;
    }
}

TEST(ScanMp3, RefusesWhatHoldsNoLayerIIIStream)
{
    FrameSpec layer2;
    // XOR turns the layer bits 01 into 10, which is Layer II. XORing 9 into the rate field of
    // index 9 gives index 0, which is free format.
    layer2.spoil = 3u << 17;
    FrameSpec freeFormat;
    freeFormat.spoil = 9u << 12;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", std::string(5000, 'a')},
        {"a WAVE file", "RIFF" + Le(1000) + "WAVEfmt " + std::string(992, '\0')},
        {"a lone header among other bytes", std::string(100, 'x') + FalseSync + std::string(1000, 'y')},
        {"Layer II", Frames(20, layer2)},
        {"free format", Frames(20, freeFormat)},
        {"ID3v2 tag longer than the file", Id3v2("x").substr(0, 6) + "\x7F\x7F\x7F\x7F" + Frames(10)},
        {"only a tag", Id3v2(FalseSync) + Id3v1()},
        {"one frame cut short", Frames(1).substr(0, 300)},
    };
    // Each case yields no stream. Examples: a header with no frame after it, a syncsafe size of
    // 2^28 - 1 that runs past the end, and 300 bytes of a 417-byte frame.
    for (const auto& c : cases)
        EXPECT_FALSE(ScanMp3(c.bytes)) << c.what;
}

TEST(SeekHeader, GivesAHeaderlessStreamItsCountAndTable)
{
    const FrameSpec mpeg25{Mpeg25, 1, 2, true};  // 8 kbit/s frames are too small to hold the header
    const struct {
        const char* what;
        std::string tag;
        std::string frames;
    } cases[] = {
        {"VBR", Id3v2(FalseSync), Frames(300, {}, true)},
        {"CBR", "", Frames(99)},
        {"MPEG-2.5 mono, the smallest frames", "", Frames(150, mpeg25)},
    };
    for (const auto& c : cases) {
        const auto plain = ScanMp3(c.tag + c.frames);
        ASSERT_TRUE(plain) << c.what;
        const std::string header = MakeSeekHeader(*plain);
        ASSERT_FALSE(header.empty()) << c.what;

        // The header goes before the first frame; read again, the file has the
        // same length, now from the header.
        const std::string withHeader = c.tag + header + c.frames;
        EXPECT_EQ(WithSeekHeader(c.tag + c.frames, *plain), withHeader) << c.what;
        const auto read = ScanMp3(withHeader);
        ASSERT_TRUE(read) << c.what;
        EXPECT_TRUE(read->hasSeekHeader) << c.what;
        EXPECT_EQ(read->frames, plain->frames) << c.what;
        EXPECT_EQ(read->Seconds(), plain->Seconds()) << c.what;
        // firstFrame now points at the inserted header frame, right after the tag.
        EXPECT_EQ(read->firstFrame, c.tag.size()) << c.what;
        EXPECT_EQ(read->sampleRate, plain->sampleRate) << c.what;
        // A stream that already has a header gets an empty one, so a header is never added twice.
        EXPECT_TRUE(MakeSeekHeader(*read).empty()) << c.what;

        // Byte count and table: every entry is the frame at that share of the
        // time, in 256ths of the stream from the header on.
        const size_t xing = header.find("Xing");
        ASSERT_NE(xing, std::string::npos) << c.what;
        auto be = [&](size_t at) {
            uint32_t v = 0;
            for (int i = 0; i < 4; ++i)
                v = (v << 8) | static_cast<unsigned char>(header[at + i]);
            return v;
        };
        // Flags 7 mean frames, bytes and table, with no VBR scale.
        EXPECT_EQ(be(xing + 4), 7u) << c.what;
        // The byte count runs from the header to the end of the frames; the leading tag is left
        // out.
        const uint64_t bytes = header.size() + c.frames.size();
        EXPECT_EQ(be(xing + 12), bytes) << c.what;
        const size_t frames = plain->frameStarts.size();
        for (size_t i = 0; i < 100; ++i) {
            // frameStarts are offsets in the original file, so the tag size comes off and the
            // header size goes on. With 300 frames, entry i takes frame 3i.
            const uint64_t offset = header.size() + plain->frameStarts[i * frames / 100] - c.tag.size();
            EXPECT_EQ(static_cast<unsigned char>(header[xing + 16 + i]), offset * 256 / bytes) << c.what << " " << i;
        }
    }
}
