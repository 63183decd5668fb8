#include "BeatFile.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "BeatKey.h"
#include "SongFiles.h"
#include "StringUtils.h"
#include "Text.h"

namespace {

// A first line is a beat line, not a header, when its first field begins with
// a number (a quote before it aside, as the line reader unquotes the field).
bool BeginsWithNumber(std::string_view line)
{
    if (!line.empty() && line.front() == '"')
        line.remove_prefix(1);
    return Text::StartsWithNumber(line);
}

// The levels and the event type are compared as they are, blanks and all.
bool BlanksAround(const std::string& field)
{
    return !field.empty() && (field.front() == ' ' || field.front() == '\t' || field.back() == ' ' ||
                              field.back() == '\t');
}

}  // namespace

bool IsBeatFileHeader(std::string_view line)
{
    return Text::Equal(line, BeatFileHeader);
}

SongLines ParseBeatText(const std::string& text, BeatFileReport* report)
{
    SongLines lines;
    const size_t n = text.size();
    const char* data = text.data();

    // Lines of one key usually stand together: they wait in run until the key
    // changes and then go into their LineArray at once, which so needs a
    // single allocation. A key that comes back later grows as a vector grows,
    // by doubling: reserving just enough for each run that comes back would
    // copy its lines again for every run.
    std::vector<BeatLine> run;
    int64_t runKey = 0;
    auto flush = [&] {
        if (run.empty())
            return;
        std::vector<BeatLine>& items = lines.try_emplace(lines.end(), runKey, runKey)->second.Items;
        if (items.empty())
            items.reserve(run.size());
        for (BeatLine& line : run)
            items.push_back(std::move(line));
        run.clear();
    };

    // The end of the line that starts at pos (its first CR or LF). The next LF
    // is remembered, so that a file with CR endings is not searched over and over.
    size_t nextLf = 0;
    bool nextLfKnown = false;
    auto lineEnd = [&](size_t pos) {
        if (!nextLfKnown || nextLf < pos) {
            nextLfKnown = true;
            const void* lf = std::memchr(data + pos, '\n', n - pos);
            nextLf = lf ? static_cast<size_t>(static_cast<const char*>(lf) - data) : n;
        }
        const void* cr = std::memchr(data + pos, '\r', nextLf - pos);
        return cr ? static_cast<size_t>(static_cast<const char*>(cr) - data) : nextLf;
    };

    // The keys that hold a comment so far, for the report: a save keeps only
    // the first comment of each key.
    std::unordered_set<int64_t> commented;
    int64_t lineNumber = 0;
    bool headerPlace = true;  // no line but empty ones so far

    for (size_t pos = 0; pos < n;) {
        if (lineNumber > 0) {
            // Step over one line ending: LF, CR LF or CR.
            if (data[pos] == '\r' && pos + 1 < n && data[pos + 1] == '\n')
                ++pos;
            if (++pos >= n)
                break;
        }
        ++lineNumber;
        const size_t end = lineEnd(pos);
        const std::string_view trimmed = Text::Trimmed(std::string_view(data + pos, end - pos));
        pos = end;
        if (trimmed.empty())
            continue;
        // The first line that is not empty is the header unless it is a beat
        // line; a file may have lost its header, and its first line must stay.
        if (headerPlace) {
            headerPlace = false;
            if (!BeginsWithNumber(trimmed)) {
                if (report && !IsBeatFileHeader(trimmed))
                    report->Add(BeatFileReport::NotABeatLine, lineNumber);  // the save writes the header there
                continue;
            }
        } else if (IsBeatFileHeader(trimmed)) {
            continue;  // files joined together: a header is never a beat line
        }

        BeatLine line;
        const BeatLine::Loss loss = line.Load(trimmed);
        const int64_t key = line.BeatHundredth();
        if (report) {
            const bool secondComment = !line.Comment.empty() && !commented.insert(key).second;
            if (loss == BeatLine::Loss::NotABeatLine)
                report->Add(BeatFileReport::NotABeatLine, lineNumber);
            else if (line.Levels.empty())
                report->Add(BeatFileReport::NoLevels, lineNumber);
            else if (loss == BeatLine::Loss::ExtraFields)
                report->Add(BeatFileReport::ExtraFields, lineNumber);
            else if (loss == BeatLine::Loss::UnreadNumber)
                report->Add(BeatFileReport::UnreadNumber, lineNumber);
            else if (secondComment)
                report->Add(BeatFileReport::SecondComment, lineNumber);
            else if (StringUtils::QuotesChangeReading(trimmed, ","))
                report->Add(BeatFileReport::StrayQuote, lineNumber);
            else if (BlanksAround(line.Levels) || BlanksAround(line.EventType))
                report->Add(BeatFileReport::BlanksAround, lineNumber);
            else if (!KeyHasRow(key))
                report->Add(BeatFileReport::NoRow, lineNumber);
        }
        if (!run.empty() && key != runKey)
            flush();
        runKey = key;
        run.push_back(std::move(line));
    }
    flush();
    return lines;
}

std::string TooManyLines(size_t songLines)
{
    if (songLines <= MaxSongLines)
        return {};
    // Counts in messages are grouped in thousands, as the author reads them.
    auto grouped = [](size_t count) {
        std::string digits = std::to_string(count);
        for (size_t at = digits.size(); at > 3; at -= 3)
            digits.insert(at - 3, 1, ',');
        return digits;
    };
    return grouped(songLines) + " lines, more than the " + grouped(MaxSongLines) + " that a song can hold";
}

size_t LineCount(const SongLines& lines)
{
    size_t count = 0;
    for (const auto& entry : lines)
        count += entry.second.Items.size();
    return count;
}

SongLines ReadBeatFile(const std::filesystem::path& file, BeatFileReport* report, FileFingerprint* seen)
{
    if (seen)
        *seen = FileFingerprint{};
    std::optional<std::string> text = ReadTextFileIfExists(file, seen);
    if (!text)
        return {};
    auto refuseBeyond = [&file](size_t songLines) {
        if (const std::string tooMany = TooManyLines(songLines); !tooMany.empty())
            throw SongFileError("Cannot read", file, "It holds " + tooMany);
    };
    // Counted before any line is read: a file of millions of short lines
    // would otherwise take gigabytes. One line may be the header.
    const size_t lines = CountLines(*text);
    refuseBeyond(lines == 0 ? 0 : lines - 1);
    SongLines song = ParseBeatText(*text, report);
    // A file without a header may hold one line more, which a save, adding
    // the header, would write as a file that could not be opened again.
    refuseBeyond(LineCount(song));
    return song;
}

std::string BeatFileText(SongLines& lines)
{
    std::string text;
    // Room for about two short lines per key; a bigger song just grows.
    text.reserve(128 + lines.size() * 64);
    text += BeatFileHeader;
    text += Text::EndOfLine;
    for (auto& entry : lines) {
        LineArray& lineArray = entry.second;
        lineArray.Cleanup();
        for (const BeatLine& beatLine : lineArray.Items) {
            beatLine.AppendTo(text);
            text += Text::EndOfLine;
        }
    }
    return text;
}

FileFingerprint WriteBeatFile(const std::filesystem::path& file, SongLines& lines)
{
    const std::string text = BeatFileText(lines);
    WriteFileAtomically(file, text);
    return FingerprintOf(text);
}
