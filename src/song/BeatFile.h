#pragma once
// The beat file "<base>-beatdata.csv" as a whole: a header line, then one
// BeatLine per line, filed by beat key.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "LineArray.h"

// The song model: beat key -> the lines at that key.
using SongLines = std::map<int64_t, LineArray>;

inline constexpr const char* BeatFileHeader = "Measure,Beat,Levels,Event Type,Position,Rotation,Details,Comment";

// The first line is the header and is skipped whatever it holds; every other
// line is trimmed, skipped when empty, and filed under its own beat key in
// file order.
SongLines ParseBeatText(const std::string& text);
// A file that does not exist gives an empty song; one that exists but cannot
// be read throws SongFileError.
SongLines ReadBeatFile(const std::filesystem::path& file);

// The header, then, in ascending key order, every line that has levels. Each
// LineArray is cleaned up first, so this changes the model.
std::string BeatFileText(SongLines& lines);
// Writes BeatFileText without ever leaving a half-written file behind.
void WriteBeatFile(const std::filesystem::path& file, SongLines& lines);
