/*
 * Reads a RIFF/WAVE buffer chunk by chunk. It takes the sample format from the fmt chunk and turns
 * the first data chunk after it into one channel of floats by averaging each frame's channels.
 * Resample can then stretch those samples to another rate. Le and Sample are the only byte
 * readers: Le builds little-endian integers and Sample maps one encoded sample to about [-1, 1].
 */
#include "WaveDecode.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Little-endian: the last byte is shifted in first, so the bytes 34 12 with bytes = 2 give 0x1234;
// the caller keeps at + bytes inside b.
uint32_t Le(std::string_view b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

float Sample(std::string_view b, size_t at, bool isFloat, int bits)
{
    if (isFloat) {
        const uint32_t raw = Le(b, at, 4);
        float f;
        std::memcpy(&f, &raw, sizeof f);
        return std::isfinite(f) ? f : 0.0f;
    }
    switch (bits) {
    // 8-bit PCM is unsigned with 128 as silence: 0 gives -1 and 255 gives 127/128.
    case 8: return (static_cast<int>(static_cast<unsigned char>(b[at])) - 128) / 128.0f;
    case 16: return static_cast<int16_t>(Le(b, at, 2)) / 32768.0f;
    // Moving the 24 bits to the top makes the cast sign-extend: 0x800000 becomes 0x80000000, which
    // is -2^31 and so -1.0.
    case 24: return static_cast<int32_t>(Le(b, at, 3) << 8) / 2147483648.0f;
    default: return static_cast<float>(static_cast<int32_t>(Le(b, at, 4)) / 2147483648.0);
    }
}

}  // namespace

std::optional<WaveSamples> DecodeWave(std::string_view b)
{
    if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE")
        return std::nullopt;
    bool haveFormat = false;
    bool isFloat = false;
    int channels = 0, bits = 0, rate = 0;
    size_t at = 12;
    for (;;) {
        if (b.size() - at < 8)
            return std::nullopt;
        const std::string_view id = b.substr(at, 4);
        const uint64_t size = Le(b, at + 4, 4);
        const size_t body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || b.size() - body < size)
                return std::nullopt;
            uint32_t tag = Le(b, body, 2);
            channels = static_cast<int>(Le(b, body + 2, 2));
            rate = static_cast<int>(Le(b, body + 4, 4));
            bits = static_cast<int>(Le(b, body + 14, 2));
            // The extensible format names the real one in its sub-format.
            if (tag == 0xFFFE && size >= 40)
                tag = Le(b, body + 24, 2);
            isFloat = tag == 3;
            // Tag 1 is integer PCM and 3 is float; 0xFFFE is left only when the extensible header
            // is too short to name its sub-format. Float is accepted only at 32 bits.
            const bool known = (tag == 1 || tag == 0xFFFE) ? (bits == 8 || bits == 16 || bits == 24 || bits == 32)
                                                           : (tag == 3 && bits == 32);
            if (!known || channels <= 0 || rate <= 0)
                return std::nullopt;
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return std::nullopt;
            const size_t frameBytes = static_cast<size_t>(channels) * (bits / 8);
            // A cut-short file gives only its whole frames: two 16-bit channels (4-byte frames)
            // with 10 bytes left give 2 frames.
            const size_t available = std::min<uint64_t>(size, b.size() - body);
            const size_t frames = available / frameBytes;
            if (frames == 0)
                return std::nullopt;
            WaveSamples out;
            out.rate = rate;
            out.mono.resize(frames);
            for (size_t f = 0; f < frames; ++f) {
                float sum = 0;
                for (int c = 0; c < channels; ++c)
                    sum += Sample(b, body + f * frameBytes + c * (bits / 8), isFloat, bits);
                out.mono[f] = sum / channels;
            }
            return out;
        }
        // Chunks are padded to an even length, so a 5-byte chunk is followed 6 bytes on; running
        // off the end before a data chunk means no audio.
        const uint64_t next = body + size + (size & 1);
        if (next >= b.size())
            return std::nullopt;
        at = static_cast<size_t>(next);
    }
}

std::vector<float> Resample(const std::vector<float>& samples, int fromRate, int toRate)
{
    if (fromRate == toRate || samples.empty() || fromRate <= 0 || toRate <= 0)
        return samples;
    const double step = static_cast<double>(fromRate) / toRate;
    // step is the number of source samples per output sample. 4 samples from 2 Hz to 4 Hz give a
    // step of 0.5 and 8 outputs; the last, at x = 3.5, is clamped to the final sample.
    const size_t n = static_cast<size_t>(std::ceil(samples.size() / step));
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) {
        const double x = i * step;
        const size_t k = static_cast<size_t>(x);
        const double frac = x - k;
        const float a = samples[std::min(k, samples.size() - 1)];
        const float c = samples[std::min(k + 1, samples.size() - 1)];
        out[i] = static_cast<float>(a + (c - a) * frac);
    }
    return out;
}
