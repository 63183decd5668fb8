#include "BeatLine.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "StringUtils.h"
#include "Text.h"

namespace {

// Truncates toward zero; a number beyond the range takes the nearest end of it
// and NaN reads as 0, so a wild number in a file cannot make the conversion undefined.
template <class Int>
Int truncateClamped(double x)
{
    if (std::isnan(x))
        return 0;
    // Both bounds are exact powers of two (or their negatives) in a double.
    constexpr double lowest = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double beyondHighest = -lowest;
    if (x <= lowest)
        return std::numeric_limits<Int>::min();
    if (x >= beyondHighest)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(x);
}

const std::string kCommentOnly = "<Comment Only>";

}  // namespace

double BeatLine::TotalBeat() const
{
    // In doubles: identical to the whole-number product for every realistic
    // measure, and without overflow for absurd ones.
    return (static_cast<double>(Measure) - 1.0) * 4.0 + (BeatInMeasure - 1.0);
}

void BeatLine::SetTotalBeat(double x)
{
    const int32_t whole = truncateClamped<int32_t>(x);
    const int32_t measureIndex = whole / 4;  // toward zero: -5 gives -1
    Measure = static_cast<int64_t>(measureIndex) + 1;
    BeatInMeasure = (1.0 + x) - static_cast<double>((Measure - 1) * 4);
}

int64_t BeatLine::BeatHundredth() const
{
    return Text::Round(TotalBeat() * 100.0);
}

void BeatLine::SetBeatHundredth(int64_t h)
{
    SetTotalBeat(static_cast<double>(h) / 100.0);
}

void BeatLine::Load(const std::string& line)
{
    if (StringUtils::StartsWith(line, "//")) {
        EventType = kCommentOnly;
        Comment = Text::Trim(line.substr(2));
        return;
    }
    std::vector<std::string> f = StringUtils::SplitQuoted(line, ",", true);
    f.resize(8);
    Measure = truncateClamped<int64_t>(Text::Val(f[0]));
    BeatInMeasure = Text::Val(f[1]);
    Levels = f[2];
    EventType = f[3];
    Position = truncateClamped<int64_t>(Text::Val(f[4]));
    Rotation = truncateClamped<int64_t>(Text::Val(f[5]));
    Details = f[6];
    Comment = f[7];
}

std::string BeatLine::Save() const
{
    return StringUtils::JoinQuoted({Text::FromInt(Measure), Text::FromDouble(BeatInMeasure), Levels, EventType,
                                    Text::FromInt(Position), Text::FromInt(Rotation), Details, Comment},
                                   ",");
}

bool BeatLine::OverlapsLevels(const std::string& levels) const
{
    for (char c : levels)
        if (StringUtils::Contains(Levels, std::string(1, c)))
            return true;
    return false;
}
