#include "Mp3Frames.h"

#include <algorithm>
#include <array>

namespace {

uint32_t Be(std::string_view b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

uint32_t Le32(std::string_view b, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

void PutBe32(std::string& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (8 * (3 - i))) & 0xFF);
}

// Layer III bit rates in kbit/s, by bit-rate index (0 is free format, 15 is bad).
constexpr std::array<int, 15> Mpeg1Rates = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr std::array<int, 15> Mpeg2Rates = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};

// Version, layer and sample rate: what every frame of one stream shares.
constexpr uint32_t StreamMask = 0xFFFE0C00;

struct Frame {
    int sampleRate = 0;
    int samplesPerFrame = 0;
    size_t size = 0;
    size_t sideInfo = 0;  // bytes between the header and the frame's data
};

std::optional<Frame> ParseHeader(uint32_t h)
{
    const int version = (h >> 19) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = (h >> 17) & 3;    // 1: Layer III
    const int rateIndex = (h >> 12) & 15;
    const int sampleIndex = (h >> 10) & 3;
    if ((h >> 21) != 0x7FF || version == 1 || layer != 1 || rateIndex == 0 || rateIndex == 15 || sampleIndex == 3
        || (h & 3) == 2)
        return std::nullopt;
    static constexpr int BaseRates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    Frame f;
    f.sampleRate = BaseRates[sampleIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    f.samplesPerFrame = mpeg1 ? 1152 : 576;
    const int kbps = (mpeg1 ? Mpeg1Rates : Mpeg2Rates)[rateIndex];
    f.size = static_cast<size_t>((mpeg1 ? 144 : 72) * kbps * 1000 / f.sampleRate + ((h >> 9) & 1));
    const bool mono = ((h >> 6) & 3) == 3;
    f.sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    return f;
}

std::optional<Frame> FrameAt(std::string_view b, size_t at, size_t end)
{
    if (end - at < 4)
        return std::nullopt;
    return ParseHeader(Be(b, at, 4));
}

// A frame at `at` whose successor, if the bytes go on, is a frame of the same
// stream: one header alone is too easily found in other data.
bool StreamStartsAt(std::string_view b, size_t at, size_t end, uint32_t* header)
{
    const auto frame = FrameAt(b, at, end);
    if (!frame || end - at < frame->size)
        return false;
    const size_t next = at + frame->size;
    const uint32_t h = Be(b, at, 4);
    if (header && *header && (h & StreamMask) != (*header & StreamMask))
        return false;
    if (next != end && (!FrameAt(b, next, end) || (Be(b, next, 4) & StreamMask) != (h & StreamMask)))
        return false;
    if (header)
        *header = h;
    return true;
}

size_t FindStream(std::string_view b, size_t from, size_t end, uint32_t* header)
{
    for (size_t at = from; end - at >= 4; ++at)
        if (static_cast<unsigned char>(b[at]) == 0xFF && StreamStartsAt(b, at, end, header))
            return at;
    return end;
}

// The end of the audio once the tags that follow it are left out: ID3v1
// ("TAG", 128 bytes) and APE (a footer "APETAGEX" whose size counts the
// footer, plus a header when its flags say so), in either order.
size_t AudioEnd(std::string_view b, size_t begin, size_t end)
{
    for (;;) {
        if (end - begin >= 128 && b.substr(end - 128, 3) == "TAG") {
            end -= 128;
            continue;
        }
        if (end - begin >= 32 && b.substr(end - 32, 8) == "APETAGEX") {
            const uint64_t size = Le32(b, end - 32 + 12) + ((Le32(b, end - 32 + 20) & 0x80000000u) ? 32 : 0);
            if (size >= 32 && size <= end - begin) {
                end -= size;
                continue;
            }
        }
        return end;
    }
}

// Past ID3v2 tags (more than one may be stacked): "ID3", version, flags, then
// a size in four 7-bit bytes; a footer adds ten bytes.
size_t AudioBegin(std::string_view b)
{
    size_t at = 0;
    while (b.size() - at >= 10 && b.substr(at, 3) == "ID3") {
        uint64_t size = 0;
        for (int i = 0; i < 4; ++i)
            size = (size << 7) | (static_cast<unsigned char>(b[at + 6 + i]) & 0x7F);
        size += 10 + ((static_cast<unsigned char>(b[at + 5]) & 0x10) ? 10 : 0);
        if (size > b.size() - at)
            return b.size();
        at += size;
    }
    return at;
}

}  // namespace

double Mp3Stream::Seconds() const
{
    if (sampleRate <= 0)
        return 0.0;
    const int64_t samples = frames * samplesPerFrame - trimmedSamples;
    return samples > 0 ? static_cast<double>(samples) / sampleRate : 0.0;
}

std::optional<Mp3Stream> ScanMp3(std::string_view b)
{
    const size_t begin = AudioBegin(b);
    const size_t end = AudioEnd(b, begin, b.size());
    uint32_t streamHeader = 0;
    size_t at = FindStream(b, begin, end, &streamHeader);
    if (at == end)
        return std::nullopt;

    Mp3Stream s;
    const Frame first = *FrameAt(b, at, end);
    s.sampleRate = first.sampleRate;
    s.samplesPerFrame = first.samplesPerFrame;
    s.firstFrame = at;

    // A Xing or Info header (after the side information) or a VBRI header (32
    // bytes in) fills the first frame instead of audio.
    const std::string_view frame = b.substr(at, first.size);
    const size_t xing = 4 + first.sideInfo;
    std::optional<int64_t> headerFrames;
    if (frame.size() >= xing + 8 && (frame.substr(xing, 4) == "Xing" || frame.substr(xing, 4) == "Info")) {
        const uint32_t flags = Be(frame, xing + 4, 4);
        size_t field = xing + 8;
        if ((flags & 1) && frame.size() >= field + 4 && Be(frame, field, 4) > 0)
            headerFrames = Be(frame, field, 4);
        field += (flags & 1 ? 4 : 0) + (flags & 2 ? 4 : 0) + (flags & 4 ? 100 : 0) + (flags & 8 ? 4 : 0);
        // Players drop the samples the encoder added before and after the
        // audio when a LAME tag says how many.
        if (headerFrames && frame.size() >= field + 24 && frame.substr(field, 4) == "LAME") {
            const uint32_t delays = Be(frame, field + 21, 3);
            s.trimmedSamples = (delays >> 12) + (delays & 0xFFF);
        }
        at += first.size;
    } else if (frame.size() >= 4 + 32 + 18 && frame.substr(36, 4) == "VBRI") {
        if (const uint32_t count = Be(frame, 36 + 14, 4); count > 0)
            headerFrames = count;
        at += first.size;
    }

    while (at < end) {
        const auto f = FrameAt(b, at, end);
        if (f && (Be(b, at, 4) & StreamMask) == (streamHeader & StreamMask) && end - at >= f->size) {
            if (s.frameStarts.empty())
                s.firstAudioHeader = Be(b, at, 4);
            s.frameStarts.push_back(at);
            at += f->size;
            s.streamEnd = at;
            continue;
        }
        if (f && (Be(b, at, 4) & StreamMask) == (streamHeader & StreamMask))
            break;  // the last frame, cut short
        at = FindStream(b, at + 1, end, &streamHeader);
    }

    s.hasSeekHeader = headerFrames.has_value();
    s.frames = headerFrames.value_or(static_cast<int64_t>(s.frameStarts.size()));
    if (s.frames == 0)
        return std::nullopt;
    return s;
}

std::string MakeSeekHeader(const Mp3Stream& s)
{
    if (s.hasSeekHeader || s.frameStarts.empty())
        return {};
    // The first audio frame's header, without a checksum, at the lowest bit
    // rate whose frame holds the Xing fields; no padding.
    uint32_t h = (s.firstAudioHeader & ~(0xFu << 12) & ~(1u << 9)) | (1u << 16);
    std::optional<Frame> f;
    for (uint32_t index = 1; index < 15; ++index) {
        f = ParseHeader((h & ~(0xFu << 12)) | (index << 12));
        if (f && f->size >= 4 + f->sideInfo + 120) {
            h = (h & ~(0xFu << 12)) | (index << 12);
            break;
        }
        f.reset();
    }
    if (!f)
        return {};

    std::string out(f->size, '\0');
    PutBe32(out, 0, h);
    const size_t xing = 4 + f->sideInfo;
    out.replace(xing, 4, "Xing");
    PutBe32(out, xing + 4, 1 | 2 | 4);  // frames, bytes, table of contents
    const uint64_t frames = s.frameStarts.size();
    PutBe32(out, xing + 8, static_cast<uint32_t>(std::min<uint64_t>(frames, UINT32_MAX)));
    const uint64_t bytes = f->size + (s.streamEnd - s.firstFrame);
    PutBe32(out, xing + 12, static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX)));
    // Entry i: where the frame at i percent of the time starts, in 256ths of
    // the stream's bytes (this frame included).
    for (uint64_t i = 0; i < 100; ++i) {
        const uint64_t offset = f->size + (s.frameStarts[i * frames / 100] - s.firstFrame);
        out[xing + 16 + i] = static_cast<char>(std::min<uint64_t>(255, offset * 256 / bytes));
    }
    return out;
}

std::string WithSeekHeader(std::string_view bytes, const Mp3Stream& stream)
{
    const std::string header = MakeSeekHeader(stream);
    if (header.empty() || stream.firstFrame > bytes.size())
        return {};
    std::string out;
    out.reserve(bytes.size() + header.size());
    out.append(bytes.substr(0, stream.firstFrame)).append(header).append(bytes.substr(stream.firstFrame));
    const auto again = ScanMp3(out);
    const auto counted = static_cast<int64_t>(stream.frameStarts.size());
    if (!again || !again->hasSeekHeader || again->firstFrame != stream.firstFrame || again->frames != counted
        || again->Seconds() != stream.Seconds())
        return {};
    return out;
}
