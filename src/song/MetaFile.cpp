#include "MetaFile.h"

#include <cmath>
#include <optional>
#include <utility>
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

// Everything written as the value: the text after the first colon, cut at
// "//" and trimmed (EntryValue also drops what follows a second colon).
std::string_view WrittenValue(std::string_view line)
{
    const size_t colon = line.find(':');
    const std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    return Text::Trimmed(value.substr(0, value.find("//")));
}

// A value for a message: a long one cut, at the start of a character.
std::string Shortened(std::string_view text)
{
    constexpr size_t most = 40;
    if (text.size() <= most)
        return std::string(text);
    size_t cut = most;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(Text::Trimmed(text.substr(0, cut))) + "...";
}

// The note of a bpm or beatOffset line whose value is more than a number;
// an empty value reads as 0 without a word, as the entry's absence does.
std::optional<MetaValueNote> NoteOf(std::string_view line, const char* entry, int64_t lineNumber, double used)
{
    const std::string_view written = WrittenValue(line);
    if (written.empty() || Text::NumberValue(written))
        return std::nullopt;
    MetaValueNote note;
    note.line = lineNumber;
    note.entry = entry;
    note.written = Shortened(written);
    note.used = used;
    return note;
}

// The entries of the table that are not a number alone, blanks and a "//"
// comment aside: "0,5" gives 0, and so does an empty entry (a ";" too many),
// which adds a beat at the song's start.
std::optional<MetaValueNote> NoteOfTable(std::string_view table, int64_t lineNumber)
{
    MetaValueNote note;
    size_t entry = 0;
    for (size_t from = 0; !table.empty();) {
        const size_t at = table.find(';', from);
        const std::string_view piece = table.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
        ++entry;
        const std::string_view value = Text::Trimmed(piece.substr(0, piece.find("//")));
        if ((value.empty() || !Text::NumberValue(value)) && note.times++ == 0) {
            note.firstTime = entry;
            note.written = Shortened(Text::Trimmed(piece));
            note.used = Text::Val(piece);
        }
        if (at == std::string_view::npos)
            break;
        from = at + 1;
    }
    if (note.times == 0)
        return std::nullopt;
    note.line = lineNumber;
    note.entry = "beatTimes";
    return note;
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
    // The line that last set each entry, which is the one that counts.
    std::optional<MetaValueNote> bpmNote, beatOffsetNote;
    int64_t lineNumber = 0, beatTimesLine = 0;

    ForEachLine(text, [&](std::string_view rawLine) {
        ++lineNumber;
        const std::string_view line = Text::Trimmed(rawLine);
        if (StringUtils::StartsWith(line, "bpm:")) {
            info.bpmText = EntryValue(line);
            info.hasBpmText = true;
            bpm = Text::Val(info.bpmText);
            bpmNote = NoteOf(line, "bpm", lineNumber, bpm);
        } else if (StringUtils::StartsWith(line, "beatOffset:")) {
            beatOffset = Text::Val(EntryValue(line));
            beatOffsetNote = NoteOf(line, "beatOffset", lineNumber, beatOffset);
        } else if (StringUtils::StartsWith(line, "beatTimes:")) {
            // Colons and "//" belong to the table text here.
            const size_t first = line.find_first_not_of(" \t", 10);
            beatTimesValue = first == std::string_view::npos ? std::string_view() : line.substr(first);
            beatTimesLine = lineNumber;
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
        const std::string_view table = Text::Trimmed(beatTimes);
        info.tempo = std::make_unique<TempoBeatTimes>(StringUtils::SplitToVal(table, ";"));
        if (std::optional<MetaValueNote> note = NoteOfTable(table, beatTimesLine))
            info.notes.push_back(std::move(*note));
    } else {
        info.tempo = std::make_unique<TempoBPM>(bpm, beatOffset);
        // Only the values the tempo map is built from: with a table, bpm is a label.
        for (std::optional<MetaValueNote>* note : {&bpmNote, &beatOffsetNote})
            if (*note)
                info.notes.push_back(std::move(**note));
        if (info.notes.size() == 2 && info.notes[1].line < info.notes[0].line)
            std::swap(info.notes[0], info.notes[1]);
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

std::string MetaFileMessage(const MetaInfo& meta, const std::string& metaFile)
{
    if (meta.notes.empty())
        return {};
    const size_t count = meta.notes.size();
    std::string text = "The metafile \"" + metaFile + "\" has " +
                       (count == 1 ? std::string("a value") : Text::FromInt(static_cast<int64_t>(count)) + " values") +
                       " that the song does not read as written:\n";
    for (const MetaValueNote& note : meta.notes) {
        text += "\nLine " + Text::FromInt(note.line) + ": " + note.entry + ": ";
        if (note.entry == "beatTimes") {
            const std::string entry = "entry " + Text::FromInt(static_cast<int64_t>(note.firstTime)) + ", " +
                                      (note.written.empty() ? std::string("empty") : "\"" + note.written + "\"");
            if (note.times == 1)
                text += entry;
            else
                text += Text::FromInt(static_cast<int64_t>(note.times)) +
                        " entries are not a number alone; the first, " + entry;
            text += ", is read as " + Text::FromDouble(note.used) + ".";
        } else {
            text += "\"" + note.written + "\" is read as " + Text::FromDouble(note.used) + ".";
        }
    }
    text += "\n\nThe song's rows follow " + std::string(count == 1 && meta.notes[0].times <= 1 ? "this number" : "these numbers") +
            ". To use another, write the value as a number alone, with a point for decimals (such as \"bpm: 63.9\"), "
            "and open the song again.";
    return text;
}
