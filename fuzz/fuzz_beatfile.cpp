// Beat-file text as it comes from disk: reading must refuse what is not
// UTF-8 and read everything else, and a read song must survive a save and a
// reload unchanged, every line under the key it had.
#include <cstdint>
#include <string>
#include <vector>

#include "BeatFile.h"
#include "FuzzChecks.h"
#include "GeneralBeatLine.h"
#include "SongFiles.h"
#include "Text.h"

namespace {

// A number begins the text, blanks and tabs aside: an optional sign, then a
// digit, or a point and a digit.
bool NumberFirst(std::string_view text)
{
    while (!text.empty() && (text[0] == ' ' || text[0] == '\t'))
        text.remove_prefix(1);
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        text.remove_prefix(1);
    if (!text.empty() && text[0] == '.')
        text.remove_prefix(1);
    return !text.empty() && text[0] >= '0' && text[0] <= '9';
}

// The beat file read by the general rules: split into lines at every line
// ending, each line trimmed and, unless empty, read by the general line rules
// and filed under its key. The header is skipped: the first line that is not
// empty, unless a number (maybe quoted) begins it, and any line equal to it.
SongLines GeneralRead(const std::string& text)
{
    SongLines song;
    const std::vector<std::string> lines = SplitLines(text);
    bool first = true;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = Text::Trim(lines[i]);
        if (line.empty())
            continue;
        const bool header = first ? !NumberFirst(line.substr(line[0] == '"' ? 1 : 0))
                                  : Text::Lower(line) == Text::Lower(BeatFileHeader);
        first = false;
        if (header)
            continue;
        const BeatLine beatLine = GeneralBeatLine::Load(line);
        const int64_t key = beatLine.BeatHundredth();
        song.try_emplace(key, key).first->second.Append(beatLine);
    }
    return song;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzChecks::MemoryFile file;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool refuse = FuzzChecks::RefusedEncoding(text);

    SongLines song;
    BeatFileReport report;
    try {
        song = ReadBeatFile(file.Hold(data, size), &report);
    } catch (const SongFileError& error) {
        FuzzChecks::Check(refuse, "a UTF-8 beat file is read", error.what());
        return 0;
    }
    FuzzChecks::Check(!refuse, "a beat file that is not UTF-8 is refused", FuzzChecks::Shown(text));

    FuzzChecks::CheckSameModel(GeneralRead(FuzzChecks::AsRead(text)), song, "the beat-file reader agrees with the general rules", true);
    FuzzChecks::CheckKeysFollowBeats(song);
    // Without a report, a save keeps every line that was read, and every
    // comment: a beat holds one at most.
    if (report.Empty()) {
        size_t read = 0, kept = 0;
        for (const auto& [key, lineArray] : song) {
            read += lineArray.Items.size();
            size_t comments = 0;
            for (const BeatLine& line : lineArray.Items)
                comments += !line.Comment.empty();
            FuzzChecks::Check(comments <= 1, "a save keeps every comment of a file read without a report",
                              "key " + Text::FromInt(key) + " of " + FuzzChecks::Shown(text));
        }
        for (const auto& entry : FuzzChecks::AsWritten(song))
            kept += entry.second.Items.size();
        FuzzChecks::Check(read == kept, "a save keeps every line of a file read without a report",
                          FuzzChecks::Shown(text));
    }
    FuzzChecks::CheckSaveAndReload(song, report.Empty());
    return 0;
}
