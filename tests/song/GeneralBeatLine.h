#pragma once
// The beat-line rules composed the general way (the quote-aware split, the
// one number rule), as a reference for BeatLine's direct reading and writing
// of plain lines. The writing side is spelled out here rather than borrowed
// from the writer, so that a fault in the writer cannot hide in the
// reference. Shared by the unit tests and the fuzz targets.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "BeatLine.h"
#include "StringUtils.h"
#include "Text.h"

namespace GeneralBeatLine {

inline int64_t Truncated(double x)
{
    if (std::isnan(x))
        return 0;
    if (x <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    if (x >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(x);
}

// The beat key spelled out (the beats from the song's start, times 100,
// rounded half away from zero; beyond the 64-bit range its nearest end),
// rather than taken from BeatLine, whose keys are under test.
inline int64_t Key(int64_t measure, double beatInMeasure)
{
    const double totalBeat = (static_cast<double>(measure) - 1.0) * 4.0 + (beatInMeasure - 1.0);
    return Truncated(std::round(totalBeat * 100.0));
}

// What a save loses of a line, by the rules spelled out on every field of it:
// a "//" note, or a first field that is not empty and no number begins, is no
// beat line; fields after the eighth that hold more than blanks and tabs (a
// quote counts) are dropped; a number field is kept when it is empty or one
// number a double holds, and where a whole number belongs, a whole one within
// the 64-bit range (2^63 included: written as the largest, it reads back as it).
inline BeatLine::Loss LossOf(const std::string& text)
{
    if (StringUtils::StartsWith(text, "//"))
        return BeatLine::Loss::NotABeatLine;
    std::vector<std::string> f = StringUtils::SplitQuoted(text, ",", true);
    f.resize(std::max<size_t>(f.size(), 8));
    if (!Text::Trimmed(f[0]).empty() && !Text::StartsWithNumber(f[0]))
        return BeatLine::Loss::NotABeatLine;
    const std::vector<std::string> raw = StringUtils::SplitQuoted(text, ",", false);
    for (size_t i = 8; i < raw.size(); ++i)
        if (raw[i].find_first_not_of(" \t") != std::string::npos)
            return BeatLine::Loss::ExtraFields;
    auto kept = [](const std::string& field, bool whole) {
        if (Text::Trimmed(field).empty())
            return true;
        const std::optional<double> value = Text::NumberValue(field);
        return value && (!whole || (std::trunc(*value) == *value && std::fabs(*value) <= std::ldexp(1.0, 63)));
    };
    if (!kept(f[0], true) || !kept(f[1], false) || !kept(f[4], true) || !kept(f[5], true))
        return BeatLine::Loss::UnreadNumber;
    return BeatLine::Loss::None;
}

inline BeatLine Load(const std::string& text)
{
    BeatLine line;
    if (StringUtils::StartsWith(text, "//")) {
        line.EventType = "<Comment Only>";
        line.Comment = Text::Trim(text.substr(2));
        return line;
    }
    std::vector<std::string> f = StringUtils::SplitQuoted(text, ",", true);
    f.resize(8);
    line.Measure = Truncated(Text::Val(f[0]));
    line.BeatInMeasure = Text::Val(f[1]);
    line.Levels = f[2];
    line.EventType = f[3];
    line.Position = Truncated(Text::Val(f[4]));
    line.Rotation = Truncated(Text::Val(f[5]));
    line.Details = f[6];
    line.Comment = f[7];
    return line;
}

// A text field as one line of the file can hold it: each line break (CR LF,
// CR or LF) and each NUL byte becomes one blank.
inline std::string Writable(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\r' && i + 1 < field.size() && field[i + 1] == '\n')
            ++i;
        out += field[i] == '\r' || field[i] == '\n' || field[i] == '\0' ? ' ' : field[i];
    }
    return out;
}

// A field with a quote or a comma, or with a blank or tab at either end, goes
// in quotes, its quotes doubled.
inline std::string QuotedField(const std::string& field)
{
    const bool blankAtAnEnd = !field.empty() && (field.front() == ' ' || field.front() == '\t' ||
                                                 field.back() == ' ' || field.back() == '\t');
    if (field.find_first_of("\",") == std::string::npos && !blankAtAnEnd)
        return field;
    std::string quoted = "\"";
    for (char c : field)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// The beat by the number rule, unless the text read back would file the line
// under another key: then with the fewest further digits that read back to
// exactly the same value.
inline std::string BeatText(int64_t measure, double beat)
{
    const std::string text = Text::FromDouble(beat);
    if (!std::isfinite(beat))
        return text;
    const double back = Text::Val(text);
    if (back == beat || Key(measure, back) == Key(measure, beat))
        return text;
    // "%.*g" as the C locale writes it, whatever the program's locale.
    char longer[40];
    std::string out;
    for (int digits = 11; digits <= 17; ++digits) {
        out.assign(longer, std::to_chars(longer, longer + sizeof longer, beat, std::chars_format::general, digits).ptr);
        if (Text::Val(out) == beat)
            break;
    }
    return out;
}

inline std::string Save(const BeatLine& line)
{
    const std::string fields[] = {Text::FromInt(line.Measure),      BeatText(line.Measure, line.BeatInMeasure),
                                  Writable(line.Levels),            Writable(line.EventType),
                                  Text::FromInt(line.Position),     Text::FromInt(line.Rotation),
                                  Writable(line.Details),           Writable(line.Comment)};
    std::string text = QuotedField(fields[0]);
    for (size_t i = 1; i < std::size(fields); ++i)
        text += "," + QuotedField(fields[i]);
    return text;
}

}  // namespace GeneralBeatLine
