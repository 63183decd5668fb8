#pragma once
// One event of a song, and one line of the beat file and of the clipboard text:
// "Measure,Beat,Levels,Event Type,Position,Rotation,Details,Comment".
#include <cstdint>
#include <string>
#include <string_view>

struct BeatLine {
    int64_t Measure = 0;        // counted from 1, four beats to a measure
    double BeatInMeasure = 0.0; // counted from 1: 1, 1.25, 1.33, 1.5 ...
    std::string Levels;         // level string, e.g. "1234" or "13"
    std::string EventType;      // "Slice", "Bash", "Throw" or "<Comment Only>"
    int64_t Position = 0;       // target position 1..15
    int64_t Rotation = 0;       // Slice direction in degrees
    std::string Details;        // free text, carried unchanged
    std::string Comment;        // free text typed by the author

    // Beats from the song's first beat (beat 0 is measure 1, beat 1).
    double TotalBeat() const;
    // Takes the whole beat as a 32-bit integer on the way (values outside that
    // range are clamped to it, NaN counts as 0).
    void SetTotalBeat(double x);
    // The beat key: TotalBeat * 100 rounded.
    int64_t BeatHundredth() const;
    void SetBeatHundredth(int64_t h);

    // What of a line's text a save would not keep, though Load reads it all.
    enum class Loss : uint8_t {
        None,
        NotABeatLine,  // a "//" note, or a first field that does not begin with a number
        ExtraFields,   // text after the eighth field, which no field takes
        UnreadNumber,  // a number field that is no number a double holds (0x3, nan,
                       // 1e400), or a fraction or 1e30 where a whole number belongs
    };
    // Reads one beat-file line ("//..." is a comment-only line) and tells the
    // first Loss in the order above that the text has. Whether it has levels,
    // without which a save drops it, is for the caller to see.
    Loss Load(std::string_view line);
    // Writes the line in beat-file format (no line ending). A line break
    // inside a text field is written as one blank, so that the line stays one
    // line; the model keeps it as it is.
    std::string Save() const;
    // Save's text added at the end of out (whole files are built this way).
    void AppendTo(std::string& out) const;
    // True when any character of levels occurs in Levels.
    bool OverlapsLevels(const std::string& levels) const;
};
