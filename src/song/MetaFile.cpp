#include "MetaFile.h"

#include <cmath>
#include <stdexcept>
#include <string_view>

#include "SongFiles.h"
#include "StringUtils.h"
#include "Text.h"

namespace {

// The text after the first colon and before a second one, cut at "//".
std::string_view EntryValue(std::string_view line)
{
    const size_t colon = line.find(':');
    std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    value = value.substr(0, value.find(':'));
    value = value.substr(0, value.find("//"));
    return Text::Trimmed(value);
}

void ReplaceFirst(std::string& text, const std::string& find, const std::string& replacement)
{
    const size_t at = text.find(find);
    if (at != std::string::npos)
        text.replace(at, find.size(), replacement);
}

}  // namespace

MetaInfo ParseMetaText(const std::string& text)
{
    MetaInfo info;
    double bpm = 0.0;
    double beatOffset = 0.0;
    // A view into the text: only the last table is ever copied, once.
    std::string_view beatTimesValue;

    ForEachLine(text, [&](std::string_view rawLine) {
        const std::string_view line = Text::Trimmed(rawLine);
        if (StringUtils::StartsWith(line, "bpm:")) {
            info.bpmText = EntryValue(line);
            info.hasBpmText = true;
            bpm = Text::Val(info.bpmText);
        } else if (StringUtils::StartsWith(line, "beatOffset:")) {
            beatOffset = Text::Val(EntryValue(line));
        } else if (StringUtils::StartsWith(line, "beatTimes:")) {
            // Colons and "//" belong to the table text here.
            const size_t first = line.find_first_not_of(" \t", 10);
            beatTimesValue = first == std::string_view::npos ? std::string_view() : line.substr(first);
        }
    });

    if (!beatTimesValue.empty()) {
        // A table that spans more beats than any timeline shows is no song;
        // it is refused before its numbers take memory (eight bytes for each
        // piece, which may be a single byte of the file).
        const size_t entries = StringUtils::CountPieces(beatTimesValue, ";");
        if (entries - 1 > static_cast<size_t>(MaxTimelineBeats))
            throw std::length_error(TooLongForTimeline(static_cast<double>(entries - 1)));
        std::string beatTimes(beatTimesValue);
        ReplaceFirst(beatTimes, "; ", ";");
        ReplaceFirst(beatTimes, "{", "");
        ReplaceFirst(beatTimes, "}", "");
        info.tempo = std::make_unique<TempoBeatTimes>(StringUtils::SplitToVal(Text::Trimmed(beatTimes), ";"));
    } else {
        info.tempo = std::make_unique<TempoBPM>(bpm, beatOffset);
    }
    return info;
}

MetaInfo ReadMetaFile(const std::filesystem::path& file)
{
    std::optional<std::string> text = ReadTextFileIfExists(file);
    if (!text)
        return {};
    try {
        return ParseMetaText(*text);
    } catch (const std::length_error& error) {
        throw SongFileError("Cannot read", file, error.what());
    }
}

std::string NoTempoReason(const MetaInfo& meta)
{
    const auto* bpm = dynamic_cast<const TempoBPM*>(meta.tempo.get());
    if (!bpm || (std::isfinite(bpm->BeatPerSec) && bpm->BeatPerSec > 0.0))
        return {};
    if (!meta.hasBpmText)
        return "it has no \"bpm:\" line";
    if (meta.bpmText.empty())
        return "its \"bpm:\" line gives no value";
    return "its \"bpm:\" line reads \"" + meta.bpmText + "\", and the tempo must be a number above 0";
}
