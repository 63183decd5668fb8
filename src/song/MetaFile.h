#pragma once
// The metafile "<base>-meta.txt" as the editor reads it: only the entries
// bpm, beatOffset and beatTimes, which give the song's tempo map.
#include <filesystem>
#include <memory>
#include <string>

#include "Tempo.h"

struct MetaInfo {
    // A TempoBeatTimes when a beat-times table is given, else a TempoBPM.
    // Empty only when ReadMetaFile found no file.
    std::unique_ptr<Tempo> tempo;
    // The bpm value as written (e.g. "140"), for the BPM label; hasBpmText is
    // false when the file has no bpm line, so the label keeps its own text.
    bool hasBpmText = false;
    std::string bpmText;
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
