#include "ClipboardText.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

#include "BeatFile.h"
#include "SongFiles.h"
#include "StringUtils.h"
#include "Text.h"

namespace ClipboardText {

namespace {

// Hand-made text can hold any measure; the shift of a paste saturates at the
// ends of the key range instead of overflowing.
int64_t saturatingAdd(int64_t a, int64_t b)
{
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

int64_t saturatingSub(int64_t a, int64_t b)
{
    int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference))
        return difference;
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

std::string join(const std::vector<std::string>& pieces, const std::string& separator)
{
    size_t size = 0;
    for (const std::string& piece : pieces)
        size += piece.size() + separator.size();
    std::string text;
    text.reserve(size);
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            text += separator;
        text += pieces[i];
    }
    return text;
}

// A piece of pasted text within a message: on one line, and cut short (at
// the start of a UTF-8 character) when long.
std::string quoted(std::string_view text, size_t most)
{
    if (text.size() > most) {
        size_t cut = most;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        return "\"" + StringUtils::OneLine(std::string(text.substr(0, cut))) + "...\"";
    }
    return "\"" + StringUtils::OneLine(std::string(text)) + "\"";
}

// The line endings (LF, CR LF or CR) among the blanks that SplitLines trims
// from the start of a text, so that a message counts lines as the author sees them.
size_t leadingLineEndings(const std::string& text)
{
    const size_t blanks = std::min(text.find_first_not_of(" \t\r\n"), text.size());
    size_t count = 0;
    for (size_t i = 0; i < blanks; ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            ++count;
    return count;
}

}  // namespace

std::vector<LineArray*> LinesBetweenRows(std::map<int64_t, LineArray>& lines, int64_t rowKey,
                                         std::optional<int64_t> nextRowKey)
{
    std::vector<LineArray*> between;
    for (auto it = lines.upper_bound(rowKey); it != lines.end() && (!nextRowKey || it->first < *nextRowKey); ++it)
        between.push_back(&it->second);
    return between;
}

std::string Copy(const std::vector<CopyRow>& selectedRows)
{
    std::vector<std::string> out;
    bool first = true;
    int64_t lastRowKey = 0;   // the last selected row
    int64_t lastLineKey = 0;  // the last line copied
    for (const CopyRow& row : selectedRows) {
        lastRowKey = row.key;
        if (first) {
            // Stands for the first row until a line of that row replaces it, so
            // that a paste lands the range where the copied range began.
            BeatLine anchor;
            anchor.SetTotalBeat(static_cast<double>(row.key) * 0.01);
            out.push_back(anchor.Save());
        }
        if (row.lineArray != nullptr) {
            row.lineArray->Cleanup();
            for (const BeatLine& line : row.lineArray->Items) {
                if (first) {
                    out[0] = line.Save();
                    first = false;
                } else {
                    out.push_back(line.Save());
                }
                lastLineKey = line.BeatHundredth();
            }
        }
        first = false;
        // After the row's own lines, so that the first line stays at the row's beat.
        for (LineArray* between : row.between) {
            between->Cleanup();
            for (const BeatLine& line : between->Items) {
                out.push_back(line.Save());
                lastLineKey = line.BeatHundredth();
            }
        }
    }
    if (!selectedRows.empty() && lastLineKey < lastRowKey) {
        // Keeps the copied range's end, so that a paste clears as much as was copied.
        BeatLine anchor;
        anchor.SetBeatHundredth(lastRowKey);
        out.push_back(anchor.Save());
    }
    return join(out, Text::EndOfLine);
}

void ClearRows(const std::vector<CopyRow>& selectedRows, const std::string& levels)
{
    for (const CopyRow& row : selectedRows) {
        if (row.lineArray != nullptr)
            row.lineArray->RemoveAllForLevels(levels);
        for (LineArray* between : row.between)
            between->RemoveAllForLevels(levels);
    }
}

std::vector<std::string> SplitLines(const std::string& text)
{
    // Every kind of line ending splits: text put together from several
    // sources mixes them, and a line ending left inside a field would be
    // written into the beat file and read back as a line of its own.
    return ::SplitLines(Text::Trim(text));
}

std::string LineFault(const std::string& line, Source source)
{
    // A NUL byte would be saved into the beat file, which then no longer reads as text.
    if (line.find('\0') != std::string::npos)
        return "holds a NUL byte";
    if (Text::Trimmed(line).empty())
        return "is blank";
    // Only the four fields looked at are made, however long the line.
    const std::vector<std::string> fields = StringUtils::SplitQuoted(line, ",", true, 4);
    if (fields.size() < 4) {
        // "1,2" or a date list would read as measure and beat alone, and
        // clear the author's targets across the range it spans.
        return "has only " + std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields") +
               ", where a beat-file line has at least measure, beat, levels and event type";
    }
    if (!Text::IsNumber(fields[0]))
        return "has the measure " + quoted(fields[0], 40) + ", which is not a number";
    if (!Text::IsNumber(fields[1]))
        return "has the beat " + quoted(fields[1], 40) + ", which is not a number";
    // The editor copies every line that the song holds, whatever its event
    // type; text from elsewhere must also name one that the game knows.
    const std::string& type = fields[3];
    if (source == Source::Elsewhere && !type.empty() && !Text::Equal(type, "Slice") && !Text::Equal(type, "Bash") &&
        !Text::Equal(type, "Throw"))
        return "has the event type " + quoted(type, 40) + ", which is none of Slice, Bash and Throw";
    return {};
}

PastePlan PlanPaste(const std::string& text, int64_t targetKey, const std::string& difficultyLevels, Source source,
                    size_t songLines)
{
    PastePlan plan;
    // Counted before any line is made: millions of short lines would take
    // gigabytes, and a song of more lines than a song holds could be saved
    // but not opened again. Blank lines count too, as they take memory here.
    if (const std::string tooMany = TooManyLines(songLines + CountLines(text)); !tooMany.empty()) {
        plan.tooManyLines = true;
        plan.refusal = "With the lines of the clipboard, the song would hold " + tooMany + ".";
        return plan;
    }
    const std::vector<std::string> pieces = SplitLines(text);
    // A whole beat file copied from a text editor brings its header along:
    // like an empty line it holds no event, and it is passed over as the
    // reader passes it.
    auto holdsNoLine = [](const std::string& piece) { return piece.empty() || IsBeatFileHeader(piece); };
    // Any other text would still read as lines (a word as measure 0, "32 bars"
    // as measure 32) and clear the author's events across the range it spans.
    const std::string* firstPiece = nullptr;
    const std::string* lastPiece = nullptr;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (holdsNoLine(pieces[i]))
            continue;
        const std::string fault = LineFault(pieces[i], source);
        if (!fault.empty()) {
            const size_t number = leadingLineEndings(text) + i + 1;
            plan.refusal = "Line " + std::to_string(number) + ", " + quoted(pieces[i], 60) + ", " + fault + ".";
            return plan;
        }
        if (!firstPiece)
            firstPiece = &pieces[i];
        lastPiece = &pieces[i];
    }
    if (!firstPiece)
        return plan;
    plan.nothingToPaste = false;

    BeatLine first;
    first.Load(*firstPiece);
    BeatLine last;
    last.Load(*lastPiece);
    plan.target = targetKey;
    plan.offset = saturatingSub(targetKey, first.BeatHundredth());
    plan.end = saturatingAdd(last.BeatHundredth(), plan.offset);
    if (plan.end < std::numeric_limits<int64_t>::max())
        plan.clearBefore = plan.end + 1;
    plan.clearLevels = difficultyLevels;

    plan.lines.reserve(pieces.size());
    for (const std::string& piece : pieces) {
        if (holdsNoLine(piece))
            continue;
        PastedLine pasted;
        pasted.line.Load(piece);
        pasted.line.SetTotalBeat(pasted.line.TotalBeat() + static_cast<double>(plan.offset) * 0.01);
        pasted.key = pasted.line.BeatHundredth();
        plan.lines.push_back(std::move(pasted));
    }
    return plan;
}

void ClearWholeRows(PastePlan& plan, std::optional<int64_t> rowAfterEnd)
{
    // Never less than the pasted lines' own range.
    if (!rowAfterEnd || *rowAfterEnd > plan.end)
        plan.clearBefore = rowAfterEnd;
}

void ApplyPaste(const PastePlan& plan, std::map<int64_t, LineArray>& lines)
{
    if (plan.nothingToPaste)
        return;
    if (plan.target <= plan.end) {
        for (auto it = lines.lower_bound(plan.target);
             it != lines.end() && (!plan.clearBefore || it->first < *plan.clearBefore); ++it) {
            it->second.RemoveAllForLevels(plan.clearLevels);
            it->second.Cleanup();
        }
    }
    for (const PastedLine& pasted : plan.lines)
        lines.try_emplace(pasted.key, pasted.key).first->second.Append(pasted.line);
}

RowlessNotice NoticeOfRowlessLines(const PastePlan& plan, const std::function<bool(int64_t key)>& hasRow)
{
    // Lines without levels (anchors) hold no event and go at the next save.
    size_t count = 0;
    std::vector<int64_t> keys;
    std::vector<int64_t> placeKeys;
    std::vector<std::string> places;
    for (const PastedLine& pasted : plan.lines) {
        if (pasted.line.Levels.empty() || hasRow(pasted.key))
            continue;
        ++count;
        keys.push_back(pasted.key);
        if (places.size() < 5 && std::find(placeKeys.begin(), placeKeys.end(), pasted.key) == placeKeys.end()) {
            placeKeys.push_back(pasted.key);
            places.push_back("measure " + Text::FromInt(pasted.line.Measure) + ", beat " +
                             Text::FromDouble(pasted.line.BeatInMeasure));
        }
    }
    RowlessNotice notice;
    if (count == 0)
        return notice;
    std::sort(keys.begin(), keys.end());
    const size_t beats = static_cast<size_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
    const bool one = count == 1;
    notice.text = Text::FromInt(static_cast<int64_t>(count)) +
                  (one ? " pasted line lies at a beat that no row shows."
                       : " pasted lines lie at beats that no row shows.");
    notice.details = one ? "It is kept and saved with the song, and a Cut, Copy or Delete of the row above takes it "
                           "along, but the timeline cannot show it: "
                         : "They are kept and saved with the song, and a Cut, Copy or Delete of the row above takes "
                           "them along, but the timeline cannot show them: ";
    notice.details += join(places, "; ");
    if (beats > places.size())
        notice.details += ", and " + Text::FromInt(static_cast<int64_t>(beats - places.size())) +
                          (beats - places.size() == 1 ? " more beat" : " more beats");
    notice.details += ".";
    return notice;
}

}  // namespace ClipboardText
