#pragma once
// Where the timeline can show a beat key. Rows stand on every whole beat from
// beat 0 and on a few fixed fractions of it; a line whose key falls anywhere
// else (a hand-made 1.667 or 2.125, a negative beat) is still read, kept and
// played by the game, but no row ever shows it.
#include <cstdint>

// The subdivision offsets of a whole beat, in row order, in hundredths.
inline constexpr int64_t kSubdivisionOffsets[5] = {25, 33, 50, 66, 75};

// True when some row of the timeline can stand at this key.
constexpr bool KeyHasRow(int64_t key)
{
    if (key < 0)
        return false;
    const int64_t part = key % 100;
    if (part == 0)
        return true;
    for (int64_t offset : kSubdivisionOffsets)
        if (part == offset)
            return true;
    return false;
}
