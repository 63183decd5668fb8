/*
 * Tallies, by reason, the lines of a beat file that a save would change or that may be misread,
 * and words them for the author. Add keeps each reason's full count but only its first ShownLines
 * line numbers. Message splits the reasons at FirstKeptReason into lines a save loses and lines it
 * keeps as read. It lists each reason that occurred with LineList and Why.
 */
#include "BeatFileReport.h"

#include "Text.h"

namespace {

// "Line 4", "Lines 4 and 9", "Lines 4, 9, 12, 20, 31 and 6 more".
std::string LineList(int64_t count, const std::vector<int64_t>& first)
{
    std::string text = count == 1 ? "Line " : "Lines ";
    for (size_t i = 0; i < first.size(); ++i) {
        if (i > 0)
            text += i + 1 == first.size() && count == static_cast<int64_t>(first.size()) ? " and " : ", ";
        text += Text::FromInt(first[i]);
    }
    if (count > static_cast<int64_t>(first.size()))
        text += " and " + Text::FromInt(count - static_cast<int64_t>(first.size())) + " more";
    return text;
}

const char* Why(BeatFileReport::Reason reason)
{
    switch (reason) {
    case BeatFileReport::NotABeatLine:
        return "not a beat line";
    case BeatFileReport::NoLevels:
        return "no levels; such a line is dropped";
    case BeatFileReport::ExtraFields:
        return "more than eight fields; only the first eight are kept";
    case BeatFileReport::UnreadNumber:
        return "a number that does not read as written (such as 0x3, nan, 1e400, or a fraction where a whole "
               "number belongs); it is saved as it reads";
    case BeatFileReport::SecondComment:
        return "a second comment at a beat that has one; only the first is kept";
    case BeatFileReport::StrayQuote:
        return "a double quote that joins the fields after it into one or is not read as written; to hold quotes or "
               "commas, a field is quoted whole, with each quote inside it doubled (such as \"12\"\" ramp, fast\")";
    case BeatFileReport::BlanksAround:
        return "blanks around the levels or the event type, which are read with the blanks (\" Bash\" is not the "
               "event type Bash)";
    case BeatFileReport::NoRow:
        return "at a beat that no row shows (such as 1.667 or 2.125, or before the first beat); the game plays such a "
               "line, but the timeline does not show it and the target sounds do not play it";
    // ReasonCount is not a reason, so it, like any value outside the enumeration, gives an empty
    // text.
    case BeatFileReport::ReasonCount:
        break;
    }
    return "";
}

}  // namespace

void BeatFileReport::Add(Reason reason, int64_t lineNumber)
{
    Lines& lines = mReasons[reason];
    ++lines.count;
    // Line numbers arrive ascending, so the ones kept are the lowest; count keeps growing after
    // first is full.
    if (lines.first.size() < ShownLines)
        lines.first.push_back(lineNumber);
}

int64_t BeatFileReport::Count() const
{
    int64_t count = 0;
    for (const Lines& lines : mReasons)
        count += lines.count;
    return count;
}

std::string BeatFileReport::Message(const std::string& beatFile) const
{
    int64_t lost = 0, kept = 0;
    for (int reason = 0; reason < ReasonCount; ++reason)
        (reason < FirstKeptReason ? lost : kept) += mReasons[reason].count;
    if (lost + kept == 0)
        return {};
    auto reasons = [this](int from, int to) {
        std::string text;
        for (int reason = from; reason < to; ++reason) {
            const Lines& lines = mReasons[reason];
            if (lines.count > 0)
                text += "\n" + LineList(lines.count, lines.first) + ": " + Why(static_cast<Reason>(reason)) + ".";
        }
        return text;
    };
    auto lineCount = [](int64_t count) { return Text::FromInt(count) + (count == 1 ? " line" : " lines"); };
    std::string text = "The beat file \"" + beatFile + "\" has ";
    if (lost > 0)
        text += lineCount(lost) + " that the next save will not keep as " + (lost == 1 ? "it is" : "they are") +
                ":\n" + reasons(0, FirstKeptReason);
    // When lines were also lost, the kept group starts a new paragraph with "It also has"; alone,
    // it follows "has" directly.
    if (kept > 0)
        text += (lost > 0 ? "\n\nIt also has " : "") + lineCount(kept) + " that may not mean what you intended; a " +
                "save keeps " + (kept == 1 ? "it as it reads" : "them as they read") + ":\n" +
                reasons(FirstKeptReason, ReasonCount);
    // A save writes a line at a beat without a row as it was written (its
    // numbers aside); any other line told of may be worth mending by hand first.
    if (lost + kept > Count(NoRow))
        text += "\n\nTo keep the file as it is, close the song without saving.";
    return text;
}
