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
    const int64_t count = Count();
    if (count == 0)
        return {};
    std::string text = "The beat file \"" + beatFile + "\" has " + Text::FromInt(count) +
                       (count == 1 ? " line" : " lines") + " that the next save will not keep as " +
                       (count == 1 ? "it is" : "they are") + ":\n";
    for (int reason = 0; reason < ReasonCount; ++reason) {
        const Lines& lines = mReasons[reason];
        if (lines.count > 0)
            text += "\n" + LineList(lines.count, lines.first) + ": " + Why(static_cast<Reason>(reason)) + ".";
    }
    text += "\n\nTo keep the file as it is, close the song without saving.";
    return text;
}
