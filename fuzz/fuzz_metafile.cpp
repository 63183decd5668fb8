// Metafile text as it comes from disk, and the timeline it gives a
// three-minute song: reading must refuse what is not UTF-8, read everything
// else the same whatever its line endings, and never plan more rows than a
// list can take.
#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzChecks.h"
#include "LineArray.h"
#include "MetaFile.h"
#include "SongFiles.h"
#include "TimelinePlan.h"

namespace {

// Every line ending in the text replaced by the given one.
std::string WithLineEndings(const std::string& text, const std::string& ending)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += ending;
        } else {
            out += text[i];
        }
    }
    return out;
}

// What a window learns from the metafile: the label text and the tempo map,
// seen through the map's own operations.
std::string Describe(const MetaInfo& info)
{
    std::string out = (info.hasBpmText ? "bpm " + FuzzChecks::Shown(info.bpmText) : std::string("no bpm")) + ":";
    for (const double seconds : {-1.0, 0.0, 0.25, 1.0, 2.5, 60.0, 180.0, 1e6}) {
        const double beat = info.tempo->BeatForTime(seconds);
        char number[40];
        std::snprintf(number, sizeof number, " %a", beat);
        out += number;
    }
    // What the author is told of values that hold more than their number.
    for (const MetaValueNote& note : info.notes) {
        char used[40];
        std::snprintf(used, sizeof used, "%a", note.used);
        out += " | line " + std::to_string(note.line) + " " + note.entry + " " + FuzzChecks::Shown(note.written) +
               " " + used + " " + std::to_string(note.times) + " from " + std::to_string(note.firstTime);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzChecks::MemoryFile file;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool refuse = FuzzChecks::RefusedEncoding(text);

    const std::string body = FuzzChecks::AsRead(text);
    // A beat-time table longer than a timeline shows is refused as it is read.
    bool tooLong = false;
    try {
        ParseMetaText(body);
    } catch (const std::length_error&) {
        tooLong = true;
    }

    MetaInfo info;
    try {
        info = ReadMetaFile(file.Hold(data, size));
    } catch (const SongFileError& error) {
        FuzzChecks::Check(refuse || tooLong, "a UTF-8 metafile is read", error.what());
        return 0;
    }
    FuzzChecks::Check(!refuse, "a metafile that is not UTF-8 is refused", FuzzChecks::Shown(text));
    FuzzChecks::Check(!tooLong, "a metafile whose table is too long for a timeline is refused");
    FuzzChecks::Check(info.tempo != nullptr, "a metafile that was read gives a tempo map");

    const std::string seen = Describe(info);
    int64_t lastLine = 0;
    for (const MetaValueNote& note : info.notes) {
        FuzzChecks::Check(note.line > lastLine && note.line <= static_cast<int64_t>(CountLines(body)),
                          "notes name lines of the file, in order", seen);
        lastLine = note.line;
    }
    FuzzChecks::Check(MetaFileMessage(info, "m").empty() == info.notes.empty(), "every note is told", seen);
    for (const char* ending : {"\n", "\r\n", "\r"})
        FuzzChecks::Check(Describe(ParseMetaText(WithLineEndings(body, ending))) == seen,
                          "LF, CR LF and CR end a metafile line alike", FuzzChecks::Shown(text));

    // The rows of a three-minute song; a length too long to show is refused.
    std::map<int64_t, LineArray> noLines;
    try {
        const std::vector<PlannedRow> rows = TimelinePlan::PlanRows(info.tempo->BeatForTime(180.0), noLines);
        FuzzChecks::Check(rows.size() <= 2147483647u, "a timeline fits a list");
    } catch (const std::length_error&) {
    }
    return 0;
}
