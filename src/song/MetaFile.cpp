#include "MetaFile.h"

#include "SongFiles.h"
#include "StringUtils.h"
#include "Text.h"

namespace {

// The text after the first colon and before a second one, cut at "//".
std::string EntryValue(const std::string& line)
{
    const size_t colon = line.find(':');
    std::string value = colon == std::string::npos ? std::string() : line.substr(colon + 1);
    const size_t second = value.find(':');
    if (second != std::string::npos)
        value.erase(second);
    const size_t comment = value.find("//");
    if (comment != std::string::npos)
        value.erase(comment);
    return Text::Trim(value);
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
    std::string beatTimes;

    for (const std::string& rawLine : SplitLines(text)) {
        const std::string line = Text::Trim(rawLine);
        if (StringUtils::StartsWith(line, "bpm:")) {
            info.bpmText = EntryValue(line);
            info.hasBpmText = true;
            bpm = Text::Val(info.bpmText);
        } else if (StringUtils::StartsWith(line, "beatOffset:")) {
            beatOffset = Text::Val(EntryValue(line));
        } else if (StringUtils::StartsWith(line, "beatTimes:")) {
            // Colons and "//" belong to the table text here.
            const size_t first = line.find_first_not_of(" \t", 10);
            beatTimes = first == std::string::npos ? std::string() : line.substr(first);
        }
    }

    if (!beatTimes.empty()) {
        ReplaceFirst(beatTimes, "; ", ";");
        ReplaceFirst(beatTimes, "{", "");
        ReplaceFirst(beatTimes, "}", "");
        beatTimes = Text::Trim(beatTimes);
        info.tempo = std::make_unique<TempoBeatTimes>(StringUtils::SplitToVal(beatTimes, ";"));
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
    return ParseMetaText(*text);
}
