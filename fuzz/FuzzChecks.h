#pragma once
// What the fuzz targets check beyond "no crash": the promises of the beat
// file and the clipboard text. A broken promise prints what differs and
// aborts, so that libFuzzer keeps the input as a crash.
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

#include "BeatFile.h"
#include "BeatKey.h"
#include "BeatLine.h"
#include "GeneralBeatLine.h"
#include "Text.h"

namespace FuzzChecks {

// The locale the target runs in: the one KORVANE_FUZZ_LOCALE names (the
// replay runs once under ps_AF.UTF-8, whose decimal point is two bytes, as
// the editor does when Qt takes the author's locale), else the C locale. A
// named locale that cannot be set ends the run: it would check nothing.
inline const bool kLocaleChosen = [] {
    const char* name = std::getenv("KORVANE_FUZZ_LOCALE");
    if (name && !std::setlocale(LC_ALL, name)) {
        const char* path = std::getenv("LOCPATH");
        std::fprintf(stderr, "cannot switch to the locale %s (LOCPATH %s)\n", name, path ? path : "not set");
        std::abort();
    }
    return true;
}();

// Bytes as C escapes, so that blanks, CRs and quotes show in a report.
inline std::string Shown(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
        }
    }
    return out + "\"";
}

inline std::string Shown(const BeatLine& line)
{
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, "measure %lld beat %.17g position %lld rotation %lld",
                  static_cast<long long>(line.Measure), line.BeatInMeasure, static_cast<long long>(line.Position),
                  static_cast<long long>(line.Rotation));
    return std::string(numbers) + " levels " + Shown(line.Levels) + " type " + Shown(line.EventType) + " details " +
           Shown(line.Details) + " comment " + Shown(line.Comment) + " key " + Text::FromInt(line.BeatHundredth());
}

[[noreturn]] inline void Fail(const std::string& promise, const std::string& detail)
{
    std::fprintf(stderr, "\n=== broken promise: %s\n%s\n", promise.c_str(), detail.c_str());
    std::fflush(stderr);
    std::abort();
}

inline void Check(bool holds, const std::string& promise, const std::string& detail = {})
{
    if (!holds)
        Fail(promise, detail);
}

inline bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// The beat counts by its key: a beat may be written with fewer digits than the
// double holds (1.3299999999999983 as 1.33) as long as it reads back to its key.
inline bool SameLine(const BeatLine& a, const BeatLine& b)
{
    return a.Measure == b.Measure && a.BeatHundredth() == b.BeatHundredth() && a.Levels == b.Levels &&
           a.EventType == b.EventType && a.Position == b.Position && a.Rotation == b.Rotation &&
           a.Details == b.Details && a.Comment == b.Comment;
}

// The line as the file holds it: line breaks and NUL bytes in its text as blanks.
inline BeatLine AsWritten(BeatLine line)
{
    for (std::string* text : {&line.Levels, &line.EventType, &line.Details, &line.Comment})
        *text = GeneralBeatLine::Writable(*text);
    return line;
}

// The model as a save writes it: every list cleaned up, empty lists gone.
inline SongLines AsWritten(SongLines lines)
{
    for (auto it = lines.begin(); it != lines.end();) {
        it->second.Cleanup();
        for (BeatLine& line : it->second.Items)
            line = AsWritten(line);
        it = it->second.Items.empty() ? lines.erase(it) : std::next(it);
    }
    return lines;
}

// Lines compare by their beat keys; with exactBeats also by the beats' values.
inline void CheckSameModel(const SongLines& expected, const SongLines& got, const std::string& promise,
                           bool exactBeats = false)
{
    auto e = expected.begin();
    auto g = got.begin();
    for (; e != expected.end() && g != got.end(); ++e, ++g) {
        Check(e->first == g->first, promise,
              "key " + Text::FromInt(e->first) + " came back as key " + Text::FromInt(g->first));
        const auto& want = e->second.Items;
        const auto& have = g->second.Items;
        Check(want.size() == have.size(), promise,
              "key " + Text::FromInt(e->first) + " held " + Text::FromInt(static_cast<int64_t>(want.size())) +
                  " lines and came back with " + Text::FromInt(static_cast<int64_t>(have.size())));
        for (size_t i = 0; i < want.size(); ++i)
            Check(SameLine(want[i], have[i]) && (!exactBeats || (want[i].BeatInMeasure == have[i].BeatInMeasure &&
                                                                 std::signbit(want[i].BeatInMeasure) ==
                                                                     std::signbit(have[i].BeatInMeasure))),
                  promise,
                  "key " + Text::FromInt(e->first) + " line " + Text::FromInt(static_cast<int64_t>(i)) + "\n  was " +
                      Shown(want[i]) + "\n  now " + Shown(have[i]));
    }
    Check(e == expected.end(), promise, "key " + Text::FromInt(e == expected.end() ? 0 : e->first) + " was lost");
    Check(g == got.end(), promise, "key " + Text::FromInt(g == got.end() ? 0 : g->first) + " appeared");
}

inline void CheckKeySign(const BeatLine& line)
{
    const double beat = line.TotalBeat();
    const int64_t key = line.BeatHundredth();
    Check(!(beat > 0 && key < 0) && !(beat < 0 && key > 0), "a key has the sign of its beat", Shown(line));
}

// Every line is filed under its own key, and the order of the keys is the
// order of the beats: a line never sorts before an earlier beat.
inline void CheckKeysFollowBeats(const SongLines& lines)
{
    double latest = -INFINITY;
    int64_t latestKey = 0;
    for (const auto& [key, lineArray] : lines) {
        double highest = -INFINITY;
        for (const BeatLine& line : lineArray.Items) {
            const double beat = line.TotalBeat();
            Check(line.BeatHundredth() == key, "a line is filed under its own key",
                  "filed under " + Text::FromInt(key) + ": " + Shown(line));
            Check(beat >= latest, "keys follow the order of the beats",
                  "key " + Text::FromInt(key) + " at beat " + Text::FromDouble(beat) + " sorts after key " +
                      Text::FromInt(latestKey) + " at beat " + Text::FromDouble(latest));
            CheckKeySign(line);
            highest = std::max(highest, beat);
        }
        if (highest > latest) {
            latest = highest;
            latestKey = key;
        }
    }
}

// The lines that a file holding the model tells of even as the editor wrote
// it: the model's own values, kept by every save, that a hand-made file
// probably did not mean (blanks around the levels or the event type, a beat
// that no row shows).
inline int64_t LinesToldAsWritten(const SongLines& written)
{
    auto blanksAround = [](const std::string& field) {
        return !field.empty() && (field.front() == ' ' || field.front() == '\t' || field.back() == ' ' ||
                                  field.back() == '\t');
    };
    int64_t count = 0;
    for (const auto& [key, lineArray] : written)
        for (const BeatLine& line : lineArray.Items)
            count += blanksAround(line.Levels) || blanksAround(line.EventType) || !KeyHasRow(key);
    return count;
}

// A save writes one line per line of the model and nothing a reader refuses;
// reading it back gives the model as saved, and saving that again gives the
// same bytes. The file tells of no line that the next save would change, nor
// of any quote, only of the lines whose values the model holds as they are
// (LinesToldAsWritten); with readWithoutReport (the model was read from a
// file that told of nothing), of none at all.
inline void CheckSaveAndReload(SongLines& model, bool readWithoutReport = false)
{
    const SongLines expected = AsWritten(model);
    const std::string text = BeatFileText(model);
    size_t count = 0;
    for (const auto& entry : expected)
        count += entry.second.Items.size();
    size_t breaks = 0;
    for (const char c : text)
        breaks += c == '\r' || c == '\n';
    Check(breaks == (count + 1) * Text::EndOfLine.size(), "the writer puts no line break inside a line",
          "lines " + Text::FromInt(static_cast<int64_t>(count)) + ", file " + Shown(text));
    Check(text.find('\0') == std::string::npos, "the writer writes no NUL byte (a reader refuses it)", Shown(text));

    BeatFileReport report;
    SongLines reread = ParseBeatText(text, &report);
    int64_t toldAsWritten = report.Count(BeatFileReport::BlanksAround) + report.Count(BeatFileReport::NoRow);
    Check(report.Count() == toldAsWritten && toldAsWritten == LinesToldAsWritten(expected),
          "a file the editor wrote tells only of the blanks and the beats without rows that its lines hold",
          report.Message("saved") + "\n" + Shown(text));
    Check(!readWithoutReport || report.Empty(), "a file read without a report saves to one read without a report",
          report.Message("saved") + "\n" + Shown(text));
    CheckSameModel(expected, reread, "read, write, read gives the same model");
    Check(BeatFileText(reread) == text, "saving the reloaded song gives the same bytes", Shown(text));
}

// One line saved alone and read back: one line under the same key, with the
// same numbers, and every text field that holds no line break byte for byte.
inline void CheckLineSurvivesSave(const BeatLine& line)
{
    if (line.Levels.empty())
        return;  // such a line is never saved
    CheckKeySign(line);
    const int64_t key = line.BeatHundredth();
    SongLines song;
    song.try_emplace(key, key).first->second.Append(line);
    const std::string text = BeatFileText(song);
    const SongLines reread = ParseBeatText(text);
    const std::string detail = Shown(line) + "\n  file " + Shown(text);
    Check(reread.size() == 1 && reread.begin()->second.Items.size() == 1, "a saved line reads back as one line",
          detail);
    Check(reread.begin()->first == key, "a saved beat keeps its key", detail);
    const BeatLine& back = reread.begin()->second.Items.front();
    Check(back.Measure == line.Measure && back.Position == line.Position && back.Rotation == line.Rotation,
          "a saved line keeps its numbers", detail + "\n  read " + Shown(back));
    Check(back.Save() == line.Save(), "a reloaded line saves as it was saved", detail + "\n  read " + Shown(back));
    const BeatLine written = AsWritten(line);
    Check(back.Levels == written.Levels && back.EventType == written.EventType && back.Details == written.Details &&
              back.Comment == written.Comment,
          "text survives a save byte for byte, but for line breaks and NUL bytes, which become blanks",
          detail + "\n  read " + Shown(back));
}

// A file in memory under a path that the song-file readers open like any other.
class MemoryFile {
public:
    MemoryFile() : mFd(::memfd_create("fuzz-input", 0)), mPath("/proc/self/fd/" + std::to_string(mFd)) {}
    ~MemoryFile() { ::close(mFd); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const std::string& Hold(const uint8_t* data, size_t size)
    {
        if (::ftruncate(mFd, 0) != 0 || (size > 0 && ::pwrite(mFd, data, size, 0) != static_cast<ssize_t>(size)))
            std::abort();
        return mPath;
    }

private:
    int mFd;
    std::string mPath;
};

// The song files are UTF-8: a text that holds a NUL byte or begins with a
// UTF-16 or UTF-32 byte-order mark is refused, anything else is read.
inline bool RefusedEncoding(std::string_view text)
{
    const auto startsWith = [&](std::string_view mark) { return text.substr(0, mark.size()) == mark; };
    using namespace std::string_view_literals;
    // A UTF-32 mark holds NUL bytes, and its little-endian form begins like UTF-16's.
    return text.find('\0') != std::string_view::npos || startsWith("\xFF\xFE"sv) || startsWith("\xFE\xFF"sv);
}

// The text as the readers see it: a leading UTF-8 byte-order mark is skipped.
inline std::string AsRead(const std::string& text)
{
    return text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text;
}

}  // namespace FuzzChecks
