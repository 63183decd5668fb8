// Clipboard text pasted into a small song: the pasted lines hold no line
// break, the song then survives a save and a reload, a Copy of it pastes
// back line for line wherever it lands, and a Copy or a Cut of a range of its
// rows pasted back on the range's first row leaves the song as it was, lines
// at beats that no row shows included.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "BeatFile.h"
#include "ClipboardText.h"
#include "FuzzChecks.h"
#include "Text.h"
#include "TimelinePlan.h"

namespace {

const char kSong[] =
    "Measure,Beat,Levels,Event Type,Position,Rotation,Details,Comment\n"
    "1,1,1234,Bash,6,0,,Intro\n"
    "1,3,1234,Bash,7,0,,\n"
    "2,1,1234,Slice,1,90,,\n"
    "2,2,12,Slice,4,270,,\n"
    "2,3,1234,Slice,9,45,,\n"
    "2,3,1234,Slice,12,315,,\n"
    "2,4.5,12,Bash,2,0,,\n"
    "3,1,1234,Throw,14,0,,\"First throw, in the middle\"\n"
    "4,1,12,Slice,5,180,,\n"
    "4,1,34,Bash,8,0,,\n";

// A line that an edit made sits on a whole hundredth of a beat; a hand-made
// one between two keys can round the other way once a paste moves it.
bool OnItsKey(const BeatLine& line)
{
    const double hundredths = line.TotalBeat() * 100.0;
    return std::fabs(hundredths - std::round(hundredths)) < 0.01;
}

// Copies the song's rows that hold only lines on their keys, pastes the text
// at key 1000 of an empty song and expects every line there, shifted.
void CheckCopyPastesBack(SongLines& song)
{
    std::vector<CopyRow> rows;
    for (auto& [key, lineArray] : song) {
        bool onKeys = key >= 0 && key <= 100000000;
        for (const BeatLine& line : lineArray.Items)
            onKeys = onKeys && OnItsKey(line);
        if (onKeys)
            rows.push_back(CopyRow{key, &lineArray});
    }
    if (rows.empty())
        return;
    const std::string text = ClipboardText::Copy(rows);
    const int64_t target = 1000;
    // The song holds only event types that plain text may name, so its copy
    // pastes as plain text too, and the same way.
    const ClipboardText::PastePlan plan = ClipboardText::PlanPaste(text, target, "1234", ClipboardText::Source::Editor);
    FuzzChecks::Check(!plan.nothingToPaste, "text made by Copy always pastes", FuzzChecks::Shown(text));
    const ClipboardText::PastePlan plain = ClipboardText::PlanPaste(text, target, "1234");
    FuzzChecks::Check(!plain.nothingToPaste && plain.lines.size() == plan.lines.size(),
                      "text made by Copy pastes as plain text", FuzzChecks::Shown(text) + "\n  " + plain.refusal);
    SongLines pasted;
    ClipboardText::ApplyPaste(plan, pasted);
    pasted = FuzzChecks::AsWritten(pasted);

    const int64_t offset = target - rows.front().key;
    SongLines expected;
    for (const CopyRow& row : rows)
        if (!row.lineArray->Items.empty())
            for (const BeatLine& line : row.lineArray->Items)
                expected.try_emplace(row.key + offset, row.key + offset).first->second.Append(FuzzChecks::AsWritten(line));
    // The pasted lines stand at new beats; the rest of each line is as copied.
    for (auto& [key, lineArray] : pasted) {
        const auto source = expected.find(key);
        if (source == expected.end() || source->second.Items.size() != lineArray.Items.size())
            continue;  // reported below
        for (size_t i = 0; i < lineArray.Items.size(); ++i) {
            lineArray.Items[i].Measure = source->second.Items[i].Measure;
            lineArray.Items[i].BeatInMeasure = source->second.Items[i].BeatInMeasure;
        }
    }
    FuzzChecks::CheckSameModel(expected, pasted,
                               "a copy pastes back line for line\n  clipboard " + FuzzChecks::Shown(text));
}

// A song longer than this many beats is not laid out in rows here: the
// planning would take longer than the checks are worth.
constexpr int64_t kMostBeatsLaidOut = 2000;

// Copies the rows from first to last as the window does (each row with the
// lines after it that no row shows), cuts them when asked, and pastes the
// copy on the first of them, clearing the whole rows it covers. Expects the
// song as a save writes it to be what it was; after the Cut and before the
// paste, no line to be left within the rows' beats.
void CheckRangePastesBackOnItself(const SongLines& before, const std::vector<int64_t>& rowKeys, size_t first,
                                  size_t last, bool cut)
{
    SongLines song = before;
    const auto keyAt = [&](int64_t row) { return rowKeys[static_cast<size_t>(row)]; };
    std::vector<CopyRow> rows;
    for (size_t row = first; row <= last; ++row) {
        const int64_t key = rowKeys[row];
        const std::optional<int64_t> next =
            row + 1 < rowKeys.size() ? std::optional<int64_t>(rowKeys[row + 1]) : std::nullopt;
        const auto own = song.find(key);
        rows.push_back(CopyRow{key, own == song.end() ? nullptr : &own->second,
                               ClipboardText::LinesBetweenRows(song, key, next)});
    }
    const std::string text = ClipboardText::Copy(rows);
    const std::string where = "rows " + Text::FromInt(rowKeys[first]) + " to " + Text::FromInt(rowKeys[last]) +
                              "\n  clipboard " + FuzzChecks::Shown(text);
    if (cut) {
        ClipboardText::ClearRows(rows, "1234");
        const std::optional<int64_t> end =
            last + 1 < rowKeys.size() ? std::optional<int64_t>(rowKeys[last + 1]) : std::nullopt;
        for (const auto& [key, lineArray] : FuzzChecks::AsWritten(song))
            FuzzChecks::Check(key < rowKeys[first] || (end && key >= *end),
                              "a Cut takes every line within its rows' beats",
                              "key " + Text::FromInt(key) + " is left of " + where);
    }
    ClipboardText::PastePlan plan =
        ClipboardText::PlanPaste(text, rowKeys[first], "1234", ClipboardText::Source::Editor);
    FuzzChecks::Check(!plan.nothingToPaste, "text made by Copy always pastes", where);
    const int64_t after = TimelinePlan::FirstRowAfter(static_cast<int64_t>(rowKeys.size()), keyAt, plan.end);
    ClipboardText::ClearWholeRows(plan, after < static_cast<int64_t>(rowKeys.size())
                                            ? std::optional<int64_t>(rowKeys[static_cast<size_t>(after)])
                                            : std::nullopt);
    ClipboardText::ApplyPaste(plan, song);
    // A pasted line's measure and beat are written anew from its key (1,5 as
    // 2,1); the key itself must stay.
    const SongLines expected = FuzzChecks::AsWritten(before);
    SongLines got = FuzzChecks::AsWritten(song);
    for (auto& [key, lineArray] : got) {
        const auto was = expected.find(key);
        if (was != expected.end() && was->second.Items.size() == lineArray.Items.size())
            for (size_t i = 0; i < lineArray.Items.size(); ++i) {
                lineArray.Items[i].Measure = was->second.Items[i].Measure;
                lineArray.Items[i].BeatInMeasure = was->second.Items[i].BeatInMeasure;
            }
    }
    FuzzChecks::CheckSameModel(expected, got,
                               std::string(cut ? "a Cut" : "a Copy") + " pasted back on its own rows changes nothing\n  " +
                                   where);
}

// Levels among 1 to 4, each at most once: a paste clears each of those once
// from a line, so a line with other levels, or one twice, would stand twice
// after it, as it does in the editor.
bool LevelsFromOneToFour(const std::string& levels)
{
    for (char c : levels)
        if (c < '1' || c > '4' || std::count(levels.begin(), levels.end(), c) > 1)
            return false;
    return true;
}

// The range edits on the song's rows as a timeline lays them out: all rows,
// and the middle third, where every line's levels are LevelsFromOneToFour.
void CheckRangeEditsKeepEveryLine(SongLines& song)
{
    int64_t lastKey = 0;
    for (const auto& [key, lineArray] : song) {
        lastKey = std::max(lastKey, key);
        for (const BeatLine& line : lineArray.Items)
            if (!LevelsFromOneToFour(line.Levels))
                return;
    }
    if (lastKey / 100 >= kMostBeatsLaidOut)
        return;
    std::vector<int64_t> rowKeys;
    for (const PlannedRow& row : TimelinePlan::PlanRows(static_cast<double>(lastKey / 100 + 2), song))
        rowKeys.push_back(row.key);
    const size_t n = rowKeys.size();
    for (const bool cut : {false, true}) {
        CheckRangePastesBackOnItself(song, rowKeys, 0, n - 1, cut);
        if (n >= 3)
            CheckRangePastesBackOnItself(song, rowKeys, n / 3, 2 * n / 3, cut);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Where the paste lands and which levels it clears come from the input's
    // last bytes, the clipboard text from the rest.
    static const int64_t kTargets[] = {0, 50, 400, 433, 1000, 1266, 99999};
    static const char* const kLevels[] = {"1234", "1", "12", "34", ""};
    FuzzedDataProvider input(data, size);
    const int64_t target = kTargets[input.ConsumeIntegralInRange<size_t>(0, std::size(kTargets) - 1)];
    const std::string levels = kLevels[input.ConsumeIntegralInRange<size_t>(0, std::size(kLevels) - 1)];
    const std::string text = input.ConsumeRemainingBytesAsString();

    SongLines song = ParseBeatText(kSong);
    const ClipboardText::PastePlan plan = ClipboardText::PlanPaste(text, target, levels);
    bool holdsNoLine = true;  // white, or headers of a beat file between white lines
    for (const std::string& piece : ClipboardText::SplitLines(text))
        holdsNoLine = holdsNoLine && (piece.empty() || IsBeatFileHeader(piece));
    FuzzChecks::Check(plan.nothingToPaste ? plan.lines.empty() && plan.refusal.empty() == holdsNoLine
                                          : plan.refusal.empty(),
                      "a paste that changes nothing says why, unless the text holds no line",
                      FuzzChecks::Shown(text));
    const ClipboardText::PastePlan own = ClipboardText::PlanPaste(text, target, levels, ClipboardText::Source::Editor);
    FuzzChecks::Check(plan.nothingToPaste || (!own.nothingToPaste && own.lines.size() == plan.lines.size()),
                      "the editor's own text pastes wherever plain text does", FuzzChecks::Shown(text));
    for (const ClipboardText::PastedLine& pasted : plan.lines) {
        const BeatLine& line = pasted.line;
        const std::string& type = line.EventType;
        FuzzChecks::Check(type.empty() || Text::Equal(type, "Slice") || Text::Equal(type, "Bash") ||
                              Text::Equal(type, "Throw"),
                          "plain text pastes only the event types the game knows",
                          FuzzChecks::Shown(text) + "\n  gave " + FuzzChecks::Shown(line));
        FuzzChecks::Check(!FuzzChecks::HasLineBreak(line.Levels) && !FuzzChecks::HasLineBreak(line.EventType) &&
                              !FuzzChecks::HasLineBreak(line.Details) && !FuzzChecks::HasLineBreak(line.Comment),
                          "pasted text is split at every line ending",
                          FuzzChecks::Shown(text) + "\n  gave " + FuzzChecks::Shown(line));
    }
    ClipboardText::ApplyPaste(plan, song);

    FuzzChecks::CheckKeysFollowBeats(song);
    CheckCopyPastesBack(song);
    CheckRangeEditsKeepEveryLine(song);
    FuzzChecks::CheckSaveAndReload(song);
    return 0;
}
