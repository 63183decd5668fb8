#pragma once
// The lines at one beat key: the data of one timeline row.
#include <cstdint>
#include <string>
#include <vector>

#include "BeatLine.h"

class LineArray {
public:
    explicit LineArray(int64_t beatHundredth);

    int64_t BeatHundredth;
    std::vector<BeatLine> Items;

    int64_t Count() const;
    // The beat position a new line of this list takes (BeatHundredth * 0.01).
    double TotalBeat() const;

    void Append(BeatLine line);
    bool HasBash(const std::string& levels) const;
    bool HasSlice(const std::string& levels) const;
    // Changes the first line at the position that overlaps levels, or appends a
    // new line for exactly those levels.
    void SetForPositionAndLevels(int64_t position, const std::string& levels, const std::string& eventType,
                                 int64_t rotation);
    // Takes the given levels away from every line at the position (lines stay,
    // possibly with empty levels, until Cleanup).
    void RemovePositionForLevels(int64_t position, const std::string& levels);
    void RemoveAllForLevels(const std::string& levels);
    // Drops lines without levels and keeps the beat's one comment on the first line.
    void Cleanup();
    // The beat's one comment, as Cleanup keeps it: the first non-empty comment
    // of the lines, also of a line that Cleanup drops (empty when none has one).
    const std::string& KeptComment() const;
};
