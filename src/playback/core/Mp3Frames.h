#pragma once
// The length of an MP3 read from its frames (MPEG-1, 2 and 2.5 Layer III),
// and a seek header for a file that lacks one.
//
// Without a Xing, Info or VBRI header a player can only estimate a VBR file's
// length from the first frames, and seeks past that estimate fail. Counting
// the frames gives the length exactly; MakeSeekHeader then writes the header
// the encoder left out, so that a player can be handed the file with it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Mp3Stream {
    int sampleRate = 0;
    int samplesPerFrame = 0;          // 1152 for MPEG-1, 576 for MPEG-2 and 2.5
    int64_t frames = 0;               // audio frames, counted or as the header says
    int64_t trimmedSamples = 0;       // the encoder's delay and padding a LAME tag names
    bool hasSeekHeader = false;       // a Xing, Info or VBRI header gave the frame count
    size_t firstFrame = 0;            // offset of the first frame (the header frame, if any)
    size_t streamEnd = 0;             // offset just past the last frame counted
    uint32_t firstAudioHeader = 0;    // the first audio frame's four header bytes
    std::vector<uint64_t> frameStarts;  // offsets of the audio frames counted

    double Seconds() const;
};

// Nothing when the bytes hold no run of Layer III frames. An ID3v2 tag at the
// start and ID3v1 and APE tags at the end are skipped, and so is junk between
// frames; a last frame cut short is not counted.
std::optional<Mp3Stream> ScanMp3(std::string_view bytes);

// A Xing frame (frame count, byte count and table of contents) for the
// counted stream, to go just before its first frame; it decodes to nothing.
// Empty when the stream already has a seek header or counted no frames.
std::string MakeSeekHeader(const Mp3Stream& stream);

// The scanned bytes with MakeSeekHeader's frame put in before the first
// frame. Empty when there is no header to make, or when the bytes with it do
// not read back as the same stream behind that header (junk before the first
// frame could then pass for the start of the stream).
std::string WithSeekHeader(std::string_view bytes, const Mp3Stream& stream);
