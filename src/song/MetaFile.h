#pragma once
// The metafile "<base>-meta.txt" as the editor reads it: only the entries
// bpm, beatOffset and beatTimes, which give the song's tempo map.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Tempo.h"

// A value that the song reads as a number but that holds more than that
// number, blanks and a "//" comment aside: "bpm: 63,9" (a decimal comma)
// gives 63, "beatOffset: 0:01.5" gives 0. Only values the tempo map uses.
struct MetaValueNote {
    int64_t line = 0;     // in the metafile, counted from 1
    std::string entry;    // "bpm", "beatOffset" or "beatTimes"
    std::string written;  // the value, or beatTimes' first such time, as written (shortened when long)
    double used = 0.0;    // the number the song uses for it
    // beatTimes only: how many of its times hold more than a number, and the
    // place of the first of them in the list, counted from 1.
    size_t times = 0;
    size_t firstTime = 0;
};

struct MetaInfo {
    // A TempoBeatTimes when a beat-times table is given, else a TempoBPM.
    // Empty only when ReadMetaFile found no file.
    std::unique_ptr<Tempo> tempo;
    // The bpm value as written (e.g. "140"), for the BPM label; hasBpmText is
    // false when the file has no bpm line, so the label keeps its own text.
    bool hasBpmText = false;
    std::string bpmText;
    // In the order of their lines.
    std::vector<MetaValueNote> notes;
};

// Throws std::length_error when the beat-time table spans more beats than a
// timeline can show (MaxTimelineBeats).
MetaInfo ParseMetaText(const std::string& text);
// A file that does not exist gives a MetaInfo without a tempo map; one that
// exists but cannot be read, or whose table is too long, throws SongFileError.
MetaInfo ReadMetaFile(const std::filesystem::path& file);

// Why the metafile gives the song no tempo to place beats by, or empty when it
// gives one: a beat-time table, or a bpm value that is a number above 0. The
// reason speaks of the metafile, e.g. it has no "bpm:" line.
std::string NoTempoReason(const MetaInfo& meta);

// What the author reads of the notes, naming the file; empty without notes.
std::string MetaFileMessage(const MetaInfo& meta, const std::string& metaFile);
