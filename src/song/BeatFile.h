#pragma once
// The beat file "<base>-beatdata.csv" as a whole: a header line, then one
// BeatLine per line, filed by beat key.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "BeatFileReport.h"
#include "LineArray.h"
#include "SongFiles.h"

// The song model: beat key -> the lines at that key.
using SongLines = std::map<int64_t, LineArray>;

inline constexpr const char* BeatFileHeader = "Measure,Beat,Levels,Event Type,Position,Rotation,Details,Comment";
// A line equal to the header, ASCII case aside: never read as a beat line.
bool IsBeatFileHeader(std::string_view line);

// The most lines a song holds; its beat file may hold one more, the header.
// Both a beat file and a paste are held to it. A line takes about 160 bytes
// in the song model however short it is, and reading or pasting takes up to
// about 650 bytes a line for a moment, while the lists grow; so a song at the
// cap takes about 130 MB at most. Real songs hold some thousands of lines: a
// 20-minute song at 200 BPM with two targets on every half beat holds 16,000.
inline constexpr size_t MaxSongLines = 200000;
// Empty when a song of that many lines can be held; else the reason it
// cannot, to follow a subject in a message: "2,500,000 lines, more than the
// 200,000 that a song can hold".
std::string TooManyLines(size_t songLines);
// How many lines the song holds, with levels or without.
size_t LineCount(const SongLines& lines);

// Every line is trimmed, skipped when empty, and filed under its own beat key
// in file order; but the first line that is not empty is skipped as the
// header unless it begins with a number, and so is any later line that equals
// the header. With a report, also tells what a save would not keep.
SongLines ParseBeatText(const std::string& text, BeatFileReport* report = nullptr);
// A file that does not exist gives an empty song; one that exists but cannot
// be read, or holds more lines than a song can (TooManyLines), throws
// SongFileError.
// When seen is given, it receives the fingerprint of the bytes read (one that
// does not exist for a missing file).
SongLines ReadBeatFile(const std::filesystem::path& file, BeatFileReport* report = nullptr,
                       FileFingerprint* seen = nullptr);

// The header, then, in ascending key order, every line that has levels. Each
// LineArray is cleaned up first, so this changes the model.
std::string BeatFileText(SongLines& lines);
// Writes BeatFileText without ever leaving a half-written file behind.
// Returns the fingerprint of what it wrote.
FileFingerprint WriteBeatFile(const std::filesystem::path& file, SongLines& lines);
