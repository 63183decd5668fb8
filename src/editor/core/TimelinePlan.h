#pragma once
// The rows of the timeline list, planned without any widget: which beat keys get
// a row, what their Measure and Beat cells say, which subdivision rows a
// subdivision command inserts or removes, and the row of a beat key. The editor
// window applies the plans to its list; nothing here touches a list.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "BeatKey.h"
#include "LineArray.h"
#include "Tempo.h"

// One row as the window's SetRow writes it.
struct PlannedRow {
    int64_t key = 0;        // row tag: the beat key
    std::string measure;    // cell 0, "Measure"
    std::string beat;       // cell 1, "Beat"
    // The LineArray that the song model holds at key (cell 2 text "x" and cell 2
    // tag), or nullptr (empty cell 2 text, no tag).
    LineArray* lineArray = nullptr;
};

namespace TimelinePlan {

using ::kSubdivisionOffsets;
// A rebuild refuses songs longer than a timeline shows, before it reserves
// anything for their rows.
inline constexpr int64_t kMaxWholeBeat = MaxTimelineBeats - 1;

// N, the last whole beat of a song of the given length in beats (cut toward
// zero); -1 when the song has no rows (length -1 or less, or not a number).
// Throws std::length_error for an infinite length or one beyond kMaxWholeBeat.
int64_t LastWholeBeat(double lengthInBeats);

// The texts of a row at a beat position (SetRow): key = position * 100
// rounded; measure = whole part of the position / 4 + 1; beat in measure =
// position - 4 * (measure - 1) + 1 as the number's text ("4.33", "1", "1.66").
int64_t RowKey(double beatPosition);
std::string MeasureText(double beatPosition);
std::string BeatText(double beatPosition);
// Key and texts together; lineArray stays nullptr.
PlannedRow RowTexts(double beatPosition);

// Every row of a rebuild, top to bottom: for each whole beat b = 0..N its row,
// then its subdivision rows (25, 33, 50, 66, 75) whose keys hold a LineArray,
// or the default half-beat row (50) when none does. lines is only read; the
// rows carry pointers to its LineArrays for the cell tags.
std::vector<PlannedRow> PlanRows(double lengthInBeats, std::map<int64_t, LineArray>& lines);

// One change to the list, applied in the order given.
struct RowEdit {
    enum class Kind { Insert, Remove };
    Kind kind = Kind::Insert;
    int64_t row = 0;   // index at the moment the edit is applied
    PlannedRow content; // Insert: what SetRow writes into the new row; Remove: key of the removed row
};

namespace detail {
// below: the keys of the rows under the whole-beat row, at least the first five
// of them (fewer only when the list ends sooner).
std::vector<RowEdit> PlanEnsureSublinesBelow(int64_t baseKey, int64_t wholeBeatRow, std::vector<int64_t> below,
                                             const std::vector<int64_t>& wanted,
                                             std::map<int64_t, LineArray>& lines);
}

// The edits of EnsureSublines on the whole-beat row wholeBeatRow: each of its
// subdivision keys that is wanted or holds a LineArray gets a row (inserted when
// the row below does not show it), each other one that has a row loses it.
// keyAt(i) gives the tag of row i (i < rowCount); only the rows just below
// wholeBeatRow are read.
template <class KeyAt>
std::vector<RowEdit> PlanEnsureSublines(int64_t rowCount, KeyAt keyAt, int64_t wholeBeatRow,
                                        const std::vector<int64_t>& wanted, std::map<int64_t, LineArray>& lines)
{
    // Each of the five offsets either passes or drops one row of the original
    // list, or inserts one, so at most the five rows below are ever looked at.
    std::vector<int64_t> below;
    for (int64_t i = wholeBeatRow + 1; i < rowCount && i <= wholeBeatRow + 5; ++i)
        below.push_back(static_cast<int64_t>(keyAt(i)));
    return detail::PlanEnsureSublinesBelow(static_cast<int64_t>(keyAt(wholeBeatRow)), wholeBeatRow,
                                           std::move(below), wanted, lines);
}
std::vector<RowEdit> PlanEnsureSublines(const std::vector<int64_t>& rowKeys, int64_t wholeBeatRow,
                                        const std::vector<int64_t>& wanted, std::map<int64_t, LineArray>& lines);

// Applies edits to a list of row keys (a mirror of the list's tags).
void ApplyRowEdits(std::vector<int64_t>& rowKeys, const std::vector<RowEdit>& edits);

// The first row whose tag equals key; -1 when none (also for no rows).
template <class KeyAt>
int64_t RowForBeat100(int64_t rowCount, KeyAt keyAt, int64_t key)
{
    for (int64_t i = 0; i < rowCount; ++i)
        if (static_cast<int64_t>(keyAt(i)) == key)
            return i;
    return -1;
}
int64_t RowForBeat100(const std::vector<int64_t>& rowKeys, int64_t key);

// The first row whose key exceeds key (rowCount when none does), by halving:
// the rows stand in ascending key. The row before it is the one that holds
// key, as the play position finds it: a row stands for the beats from its key
// up to the next row's.
template <class KeyAt>
int64_t FirstRowAfter(int64_t rowCount, KeyAt keyAt, int64_t key)
{
    int64_t low = 0;
    int64_t high = rowCount;
    while (low < high) {
        const int64_t middle = low + (high - low) / 2;
        if (static_cast<int64_t>(keyAt(middle)) <= key)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// The subdivision commands of the contextual menu: the whole-beat row at or
// above the first selected row (stepping up while the row's key is not a whole
// beat, never above row 0) ...
template <class KeyAt>
int64_t WholeBeatRowAtOrAbove(int64_t firstSelectedRow, KeyAt keyAt)
{
    int64_t n = firstSelectedRow;
    while (n > 0 && static_cast<int64_t>(keyAt(n)) % 100 > 0)
        --n;
    return n;
}
// ... and the keys that the item asks for under the whole beat at key e,
// told by what the item's text contains: "1/3" thirds, "1/2" the half,
// "1/4" quarters; none for any other text.
std::vector<int64_t> SubdivisionKeys(const std::string& itemText, int64_t wholeBeatKey);

}  // namespace TimelinePlan
