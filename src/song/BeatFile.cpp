#include "BeatFile.h"

#include "SongFiles.h"
#include "Text.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

SongLines ParseBeatText(const std::string& text)
{
    SongLines lines;
    const size_t n = text.size();
    const char* data = text.data();

    // The header line, whatever it holds.
    size_t pos = 0;
    while (pos < n && data[pos] != '\n' && data[pos] != '\r')
        ++pos;

    SongLines::iterator last = lines.end();
    std::string line;  // reused, so that short lines cost no allocation
    while (pos < n) {
        // Step over one line ending: LF, CR LF or CR.
        if (data[pos] == '\r' && pos + 1 < n && data[pos + 1] == '\n')
            ++pos;
        ++pos;
        size_t end = pos;
        while (end < n && data[end] != '\n' && data[end] != '\r')
            ++end;
        // The same trimming as Text::Trim, done in place.
        size_t first = pos;
        size_t stop = end;
        while (first < stop && IsBlank(data[first]))
            ++first;
        while (stop > first && IsBlank(data[stop - 1]))
            --stop;
        pos = end;
        if (first == stop)
            continue;
        line.assign(data + first, stop - first);

        BeatLine beatLine;
        beatLine.Load(line);
        const int64_t key = beatLine.BeatHundredth();
        // Beat files are mostly in order: try the last key before searching.
        if (last == lines.end() || last->first != key)
            last = lines.try_emplace(key, key).first;
        last->second.Append(std::move(beatLine));
    }
    return lines;
}

SongLines ReadBeatFile(const std::filesystem::path& file)
{
    std::optional<std::string> text = ReadTextFileIfExists(file);
    if (!text)
        return {};
    return ParseBeatText(*text);
}

std::string BeatFileText(SongLines& lines)
{
    std::string text;
    size_t count = 0;
    for (const auto& entry : lines)
        count += entry.second.Items.size();
    text.reserve(64 + count * 40);
    text += BeatFileHeader;
    text += Text::EndOfLine;
    for (auto& entry : lines) {
        LineArray& lineArray = entry.second;
        lineArray.Cleanup();
        for (const BeatLine& beatLine : lineArray.Items) {
            text += beatLine.Save();
            text += Text::EndOfLine;
        }
    }
    return text;
}

void WriteBeatFile(const std::filesystem::path& file, SongLines& lines)
{
    WriteFileAtomically(file, BeatFileText(lines));
}
