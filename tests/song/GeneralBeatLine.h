#pragma once
// The beat-line rules composed the general way (quote-aware split and join,
// the one number rule), as a reference for BeatLine's direct reading and
// writing of plain lines. Shared by the unit tests and the fuzz targets.
#include <cmath>
#include <cstdint>
#include <limits>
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

inline std::string Save(const BeatLine& line)
{
    return StringUtils::JoinQuoted({Text::FromInt(line.Measure), Text::FromDouble(line.BeatInMeasure),
                                    Writable(line.Levels), Writable(line.EventType), Text::FromInt(line.Position),
                                    Text::FromInt(line.Rotation), Writable(line.Details), Writable(line.Comment)},
                                   ",");
}

}  // namespace GeneralBeatLine
