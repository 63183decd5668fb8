/*
 * Edits the lines of one beat key in place. The setter changes or appends a line chosen by
 * position and level overlap. The removals only take level characters off lines, leaving lines
 * with empty Levels behind, so Cleanup must follow them to drop those lines and move the beat's
 * one comment to the first remaining line.
 */
#include "LineArray.h"

#include <utility>
#include <vector>

#include "Text.h"

namespace {

// Takes each level character away from the line once (its first occurrence).
void removeLevels(BeatLine& line, const std::string& levels)
{
    // A repeated character removes a repeat: Levels "1123" minus "11" leaves "23".
    for (char c : levels) {
        const int64_t at = Text::Find(line.Levels, std::string(1, c));
        // Text::Find's result is taken as counted from 1, with 0 meaning absent.
        if (at > 0)
            line.Levels.erase(static_cast<size_t>(at - 1), 1);
    }
}

// True when any line is of the type and shares at least one level character with levels.
bool hasType(const std::vector<BeatLine>& items, const std::string& type, const std::string& levels)
{
    for (const BeatLine& line : items)
        if (Text::Equal(line.EventType, type) && line.OverlapsLevels(levels))
            return true;
    return false;
}

}  // namespace

LineArray::LineArray(int64_t beatHundredth) : BeatHundredth(beatHundredth) {}

int64_t LineArray::Count() const
{
    return static_cast<int64_t>(Items.size());
}

double LineArray::TotalBeat() const
{
    // A key of 250 gives beat 2.5.
    return static_cast<double>(BeatHundredth) * 0.01;
}

void LineArray::Append(BeatLine line)
{
    Items.push_back(std::move(line));
}

bool LineArray::HasBash(const std::string& levels) const
{
    return hasType(Items, "Bash", levels);
}

bool LineArray::HasSlice(const std::string& levels) const
{
    return hasType(Items, "Slice", levels);
}

void LineArray::SetForPositionAndLevels(int64_t position, const std::string& levels, const std::string& eventType,
                                        int64_t rotation)
{
    for (BeatLine& line : Items) {
        // Only the type and rotation change; the found line keeps its own Levels, so a "1234" line
        // set for levels "1" changes for all four.
        if (line.Position == position && line.OverlapsLevels(levels)) {
            line.EventType = eventType;
            line.Rotation = rotation;
            return;
        }
    }
    BeatLine line;
    line.Position = position;
    line.EventType = eventType;
    line.Rotation = rotation;
    // The new line takes its beat from the row's key, so it lands in this row.
    line.SetTotalBeat(TotalBeat());
    line.Levels = levels;
    Items.push_back(std::move(line));
}

void LineArray::RemovePositionForLevels(int64_t position, const std::string& levels)
{
    for (auto it = Items.rbegin(); it != Items.rend(); ++it)
        if (it->Position == position)
            removeLevels(*it, levels);
}

void LineArray::RemoveAllForLevels(const std::string& levels)
{
    for (auto it = Items.rbegin(); it != Items.rend(); ++it)
        removeLevels(*it, levels);
}

void LineArray::Cleanup()
{
    // In time linear in the lines, keeping their order: erasing each empty
    // line where it stands would move all the lines after it, for every one
    // erased.
    std::string kept = KeptComment();
    // kept is a copy taken before this clearing, since KeptComment's reference points into a line
    // that is cleared here.
    for (BeatLine& line : Items)
        line.Comment.clear();
    std::erase_if(Items, [](const BeatLine& line) { return line.Levels.empty(); });
    // When every line is dropped, the comment goes with them.
    if (!Items.empty())
        Items.front().Comment = std::move(kept);
}

const std::string& LineArray::KeptComment() const
{
    // A static empty string keeps the returned reference valid when no line has a comment.
    static const std::string none;
    for (const BeatLine& line : Items)
        if (!line.Comment.empty())
            return line.Comment;
    return none;
}
