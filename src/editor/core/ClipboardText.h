#pragma once
// The clipboard text of copied beats and the paste of such text into a song
// model, without any widget: the window gathers the selected rows, puts the
// text on the clipboard or reads it, and rebuilds its rows and selection.
//
// The text: one beat-file line per copied line (BeatLine::Save, no header),
// joined by Text::EndOfLine with none after the last. Its first line lies at
// the first selected row's beat (an event-less anchor line when that row holds
// no line), and an anchor line at the last selected row's beat ends it when
// that row lies after the last copied line.
//
// A row stands for the beats from its key up to the next row's key, as the
// play position finds it; the list's last row for every beat after it. The
// range commands take every line within the selected rows' beats, also the
// lines at beats that no row shows (a hand-made 1.667 or 2.125), so that no
// Cut, Copy, Paste or Delete loses or leaves behind a line the author cannot see.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "BeatLine.h"
#include "LineArray.h"

// One selected row, from the top of the list down: its tag, the LineArray
// of its "Targets" cell (nullptr when the row has none), and the LineArrays
// at the keys after its own that no row shows, up to the next row's
// (LinesBetweenRows).
struct CopyRow {
    int64_t key = 0;
    LineArray* lineArray = nullptr;
    std::vector<LineArray*> between = {};
};

namespace ClipboardText {

// The LineArrays of the song model at keys after rowKey and before
// nextRowKey, in key order; with no next row (the list's last), every one
// after rowKey.
std::vector<LineArray*> LinesBetweenRows(std::map<int64_t, LineArray>& lines, int64_t rowKey,
                                         std::optional<int64_t> nextRowKey);

// The clipboard text of the selected rows: each row's lines, then the lines
// between it and the next row at their own beats. Cleans up every LineArray
// it copies (in the song model itself, as a save would). Empty only when no
// row is given: the clipboard is then left alone.
std::string Copy(const std::vector<CopyRow>& selectedRows);

// Delete: takes the levels away from every line of the selected rows and of
// the lines between each and the next row (RemoveAllForLevels; no clean-up).
void ClearRows(const std::vector<CopyRow>& selectedRows, const std::string& levels);

// The lines of a clipboard text: split at every line ending (LF, CR LF or
// CR) after blanks, tabs and line endings are trimmed from both ends of the
// whole text. Empty for an empty or white text. Lines inside may be empty
// (they are skipped when pasting) or blank.
std::vector<std::string> SplitLines(const std::string& text);

// The private clipboard type that carries the copied text byte for byte,
// beside the plain text for other programs (which passes through UTF-16 and
// so loses bytes that are not UTF-8).
inline constexpr char BeatLinesMimeType[] = "application/x-korvane-beatlines";

// Where the text of a paste comes from.
enum class Source {
    // The program's own copy, by its private clipboard type: lines of any
    // event type that the song holds.
    Editor,
    // Plain text, from this program or any other.
    Elsewhere,
};

// Why a line is no beat-file line, as a phrase that follows the line in a
// message ("has only 2 fields, ..."); empty when it is one. A beat-file line
// holds no NUL byte and is not blank; it has at least the measure, beat,
// levels and event type fields (found as the reader finds them, honouring
// double quotes); its measure and beat fields are each a number and nothing
// else (Text::IsNumber). From elsewhere, its event type is also empty,
// "Slice", "Bash" or "Throw" (in any letter case, as the program compares
// event types).
std::string LineFault(const std::string& line, Source source);

// A pasted line at the key where it lands.
struct PastedLine {
    int64_t key = 0;
    BeatLine line;
};

struct PastePlan {
    // No line in the text, a line that is neither empty nor a beat line
    // (LineFault), or more lines than the song can take (tooManyLines): the
    // paste changes nothing.
    bool nothingToPaste = true;
    // Why the text is refused, naming the first line that is no beat line
    // (counted from the text's first line) and what is wrong with it, or the
    // number of lines; empty when the text pastes or holds no line at all.
    std::string refusal;
    // The song would hold more lines than a song can (TooManyLines).
    bool tooManyLines = false;
    int64_t target = 0;      // key where the first line lands
    int64_t offset = 0;      // in beat hundredths, added to every line
    int64_t end = 0;         // key where the last line lands
    // When target <= end, every key k of the song model with target <= k and
    // k < clearBefore (any k when there is none) loses these levels
    // (RemoveAllForLevels) and is cleaned up, before the lines go in.
    // PlanPaste clears up to end; ClearWholeRows up to the row after it.
    std::optional<int64_t> clearBefore;
    std::string clearLevels;
    // Every non-empty line, moved by offset, in text order.
    std::vector<PastedLine> lines;
};

// What a paste of text does when the first line lands on targetKey (the tag
// of the first selected row, of row 0 when none is selected) and the current
// level string (as stored) is difficultyLevels, into a song that holds
// songLines lines. Reads nothing else.
PastePlan PlanPaste(const std::string& text, int64_t targetKey, const std::string& difficultyLevels,
                    Source source = Source::Elsewhere, size_t songLines = 0);

// Makes a plan clear the whole rows that its range covers, as a Copy took
// them: up to rowAfterEnd, the key of the row after the one that holds end
// (the last row whose key does not exceed it), or to the end of the song
// model when that row is the list's last (nullopt).
void ClearWholeRows(PastePlan& plan, std::optional<int64_t> rowAfterEnd);

// Carries out a plan on the song model: clears the range, then appends every
// line to the LineArray at its key, creating one where the model has none.
// Existing LineArrays keep their addresses. Does nothing for nothingToPaste.
void ApplyPaste(const PastePlan& plan, std::map<int64_t, LineArray>& lines);

// What the author is told after a paste that put lines with levels where no
// row shows them (hasRow false for their keys, once the rows are rebuilt).
// Empty texts when every such line has a row.
struct RowlessNotice {
    std::string text;     // how many lines
    std::string details;  // where they are, the first five by measure and beat
};
RowlessNotice NoticeOfRowlessLines(const PastePlan& plan, const std::function<bool(int64_t key)>& hasRow);

}  // namespace ClipboardText
