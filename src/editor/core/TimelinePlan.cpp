#include "TimelinePlan.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "ArrayUtils.h"
#include "StringUtils.h"
#include "Text.h"

namespace TimelinePlan {

namespace {

// The whole part of a beat position, cut toward zero; positions beyond the
// 64-bit range take its nearest end and NaN counts as 0.
int64_t wholePart(double beatPosition)
{
    if (std::isnan(beatPosition))
        return 0;
    constexpr double lowest = -9223372036854775808.0;
    if (beatPosition <= lowest)
        return INT64_MIN;
    if (beatPosition >= -lowest)
        return INT64_MAX;
    return static_cast<int64_t>(beatPosition);
}

int64_t measureIndex(double beatPosition)
{
    return wholePart(beatPosition) / 4;
}

// The beat texts of the five subdivisions and of the whole beats repeat for
// every measure; writing them through the number rule each time is the
// dominant cost of a rebuild, so a value within a hair of a two-decimal
// number between 1 and 10 is written from that number directly. The shortcut
// gives exactly what Text::FromDouble gives: at ten significant digits such a
// value prints with nine decimals, and a value less than half a unit of the
// ninth decimal away from a two-decimal number rounds to it.
std::string beatInMeasureText(double value)
{
    if (value >= 1.0 && value < 10.0) {
        const double hundredths = std::round(value * 100.0);
        if (std::fabs(value - hundredths / 100.0) < 1e-10) {
            const int whole = static_cast<int>(hundredths) / 100;
            const int frac = static_cast<int>(hundredths) % 100;
            std::string text(1, static_cast<char>('0' + whole));
            if (frac != 0) {
                text += '.';
                text += static_cast<char>('0' + frac / 10);
                if (frac % 10 != 0)
                    text += static_cast<char>('0' + frac % 10);
            }
            return text;
        }
    }
    return Text::FromDouble(value);
}

}  // namespace

int64_t LastWholeBeat(double lengthInBeats)
{
    if (std::isnan(lengthInBeats) || lengthInBeats <= -1.0)
        return -1;
    if (!(lengthInBeats < static_cast<double>(kMaxWholeBeat + 1)))
        throw std::length_error(TooLongForTimeline(lengthInBeats));
    return static_cast<int64_t>(lengthInBeats);
}

int64_t RowKey(double beatPosition)
{
    return Text::Round(beatPosition * 100.0);
}

std::string MeasureText(double beatPosition)
{
    return Text::FromInt(measureIndex(beatPosition) + 1);
}

std::string BeatText(double beatPosition)
{
    const int64_t m = measureIndex(beatPosition);
    return beatInMeasureText(beatPosition - 4.0 * static_cast<double>(m) + 1.0);
}

PlannedRow RowTexts(double beatPosition)
{
    return PlannedRow{RowKey(beatPosition), MeasureText(beatPosition), BeatText(beatPosition), nullptr};
}

std::vector<PlannedRow> PlanRows(double lengthInBeats, std::map<int64_t, LineArray>& lines)
{
    const int64_t last = LastWholeBeat(lengthInBeats);
    std::vector<PlannedRow> rows;
    if (last < 0)
        return rows;
    rows.reserve(static_cast<size_t>(last + 1) * 2 + lines.size());

    // One walk over the keys in step with the beats, instead of five lookups
    // per beat: the keys below the current candidate are passed over once.
    auto next = lines.lower_bound(0);
    for (int64_t b = 0; b <= last; ++b) {
        const double beat = static_cast<double>(b);
        rows.push_back(RowTexts(beat));
        while (next != lines.end() && next->first < rows.back().key)
            ++next;
        if (next != lines.end() && next->first == rows.back().key)
            rows.back().lineArray = &next->second;
        const size_t wholeRow = rows.size();
        const int64_t c = Text::Round(beat * 100.0);
        for (int64_t h : kSubdivisionOffsets) {
            while (next != lines.end() && next->first < c + h)
                ++next;
            if (next != lines.end() && next->first == c + h) {
                PlannedRow row = RowTexts(beat + static_cast<double>(h) * 0.01);
                row.lineArray = &next->second;
                rows.push_back(std::move(row));
            }
        }
        if (rows.size() == wholeRow)
            rows.push_back(RowTexts(beat + 0.5));  // the default half beat holds no LineArray here
    }
    return rows;
}

namespace detail {

std::vector<RowEdit> PlanEnsureSublinesBelow(int64_t baseKey, int64_t wholeBeatRow, std::vector<int64_t> below,
                                             const std::vector<int64_t>& wanted, std::map<int64_t, LineArray>& lines)
{
    std::vector<RowEdit> edits;
    size_t j = 0;  // below[j] is row wholeBeatRow + 1 + j of the list as edited so far
    for (int64_t h : kSubdivisionOffsets) {
        const int64_t k = baseKey + h;
        const auto held = lines.find(k);
        const bool needed = ArrayUtils::Contains(wanted, k) || held != lines.end();
        const bool shown = j < below.size() && below[j] == k;
        const int64_t row = wholeBeatRow + 1 + static_cast<int64_t>(j);
        if (needed) {
            if (!shown) {
                PlannedRow content = RowTexts(static_cast<double>(k) * 0.01);
                content.lineArray = held != lines.end() ? &held->second : nullptr;
                edits.push_back(RowEdit{RowEdit::Kind::Insert, row, std::move(content)});
                below.insert(below.begin() + static_cast<std::ptrdiff_t>(j), k);
            }
            ++j;
        } else if (shown) {
            edits.push_back(RowEdit{RowEdit::Kind::Remove, row, PlannedRow{k, {}, {}, nullptr}});
            below.erase(below.begin() + static_cast<std::ptrdiff_t>(j));
        }
    }
    return edits;
}

}  // namespace detail

std::vector<RowEdit> PlanEnsureSublines(const std::vector<int64_t>& rowKeys, int64_t wholeBeatRow,
                                        const std::vector<int64_t>& wanted, std::map<int64_t, LineArray>& lines)
{
    return PlanEnsureSublines(
        static_cast<int64_t>(rowKeys.size()), [&](int64_t i) { return rowKeys[static_cast<size_t>(i)]; },
        wholeBeatRow, wanted, lines);
}

void ApplyRowEdits(std::vector<int64_t>& rowKeys, const std::vector<RowEdit>& edits)
{
    for (const RowEdit& edit : edits) {
        const auto at = rowKeys.begin() + static_cast<std::ptrdiff_t>(edit.row);
        if (edit.kind == RowEdit::Kind::Insert)
            rowKeys.insert(at, edit.content.key);
        else
            rowKeys.erase(at);
    }
}

int64_t RowForBeat100(const std::vector<int64_t>& rowKeys, int64_t key)
{
    return RowForBeat100(
        static_cast<int64_t>(rowKeys.size()), [&](int64_t i) { return rowKeys[static_cast<size_t>(i)]; }, key);
}

std::vector<int64_t> SubdivisionKeys(const std::string& itemText, int64_t wholeBeatKey)
{
    const int64_t e = wholeBeatKey;
    if (StringUtils::Contains(itemText, "1/3"))
        return {e + 33, e + 66};
    if (StringUtils::Contains(itemText, "1/2"))
        return {e + 50};
    if (StringUtils::Contains(itemText, "1/4"))
        return {e + 25, e + 50, e + 75};
    return {};
}

}  // namespace TimelinePlan
