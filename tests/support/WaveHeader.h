#pragma once
// The 44-byte header of a canonical WAVE file, for tests that write audio:
// the samples follow it, little-endian and interleaved.
#include <cstdint>
#include <string>

namespace WaveHeader {

enum Encoding : uint16_t { IntegerPcm = 1, Float = 3 };

inline void PutLittleEndian(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline std::string Make(Encoding encoding, int channels, int rate, int bitsPerSample, uint32_t dataBytes)
{
    const uint32_t frameBytes = static_cast<uint32_t>(channels * bitsPerSample / 8);
    std::string header = "RIFF";
    PutLittleEndian(header, 36 + dataBytes, 4);
    header += "WAVEfmt ";
    PutLittleEndian(header, 16, 4);
    PutLittleEndian(header, encoding, 2);
    PutLittleEndian(header, static_cast<uint32_t>(channels), 2);
    PutLittleEndian(header, static_cast<uint32_t>(rate), 4);
    PutLittleEndian(header, static_cast<uint32_t>(rate) * frameBytes, 4);
    PutLittleEndian(header, frameBytes, 2);
    PutLittleEndian(header, static_cast<uint32_t>(bitsPerSample), 2);
    header += "data";
    PutLittleEndian(header, dataBytes, 4);
    return header;
}

}  // namespace WaveHeader
