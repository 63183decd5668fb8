// One line of text: the quote-aware split and join, and the beat line read
// and written both the direct way and the general way.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "BeatLine.h"
#include "FuzzChecks.h"
#include "GeneralBeatLine.h"
#include "SplitReference.h"
#include "StringUtils.h"

namespace {

bool SameBits(double a, double b)
{
    return a == b && std::signbit(a) == std::signbit(b);
}

std::string ShownFields(const std::vector<std::string>& fields)
{
    std::string out;
    for (const std::string& field : fields)
        out += " " + FuzzChecks::Shown(field);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    // The split agrees with the quadratic one it replaced, with any separator,
    // and asked for fewer fields gives the first of them.
    for (const char* separator : {",", "\",", "aB"}) {
        for (const bool unquote : {true, false}) {
            const std::vector<std::string> expected = SplitReference::SplitQuoted(text, separator, unquote);
            const std::vector<std::string> got = StringUtils::SplitQuoted(text, separator, unquote);
            FuzzChecks::Check(got == expected, "the split agrees with the reference split",
                              "line " + FuzzChecks::Shown(text) + " at " + FuzzChecks::Shown(separator) +
                                  "\n  reference" + ShownFields(expected) + "\n  split    " + ShownFields(got));
            const size_t most = 1 + size % 9;
            const std::vector<std::string> first = StringUtils::SplitQuoted(text, separator, unquote, most);
            FuzzChecks::Check(first.size() == std::min(most, expected.size()) &&
                                  std::equal(first.begin(), first.end(), expected.begin()),
                              "a split into at most n fields gives the first n",
                              "line " + FuzzChecks::Shown(text) + " n " + std::to_string(most) + "\n  got" +
                                  ShownFields(first));
        }
        for (int64_t start = 0; start <= static_cast<int64_t>(text.size()) + 1 && start < 40; ++start)
            FuzzChecks::Check(StringUtils::InStrQuoted(start, text, separator) ==
                                  SplitReference::InStrQuoted(start, text, separator),
                              "the quoted search agrees with the reference search",
                              "line " + FuzzChecks::Shown(text) + " from " + std::to_string(start));
    }

    const std::vector<std::string> fields = StringUtils::SplitQuoted(text, ",", true);
    const std::string joined = StringUtils::JoinQuoted(fields, ",");
    const std::vector<std::string> again = StringUtils::SplitQuoted(joined, ",", true);
    FuzzChecks::Check(again == fields, "split, join, split is stable",
                      "line " + FuzzChecks::Shown(text) + "\n  fields" + ShownFields(fields) + "\n  joined " +
                          FuzzChecks::Shown(joined) + "\n  split again" + ShownFields(again));
    FuzzChecks::Check(!StringUtils::QuotesChangeReading(joined, ","), "the editor's quoting reads as written",
                      "joined " + FuzzChecks::Shown(joined));

    // Any fields at all (here the text's LF-separated pieces) come back from a
    // join and a split, quotes, blanks and separators included.
    std::vector<std::string> pieces;
    for (size_t from = 0;;) {
        const size_t at = text.find('\n', from);
        pieces.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            break;
        from = at + 1;
    }
    const std::string joinedPieces = StringUtils::JoinQuoted(pieces, ",");
    const std::vector<std::string> splitPieces = StringUtils::SplitQuoted(joinedPieces, ",", true);
    FuzzChecks::Check(splitPieces == pieces, "joined fields split back unchanged",
                      "fields" + ShownFields(pieces) + "\n  joined " + FuzzChecks::Shown(joinedPieces) +
                          "\n  split" + ShownFields(splitPieces));
    FuzzChecks::Check(!StringUtils::QuotesChangeReading(joinedPieces, ","), "the editor's quoting reads as written",
                      "joined " + FuzzChecks::Shown(joinedPieces));
    // Read without a word about quotes, a line reads as its fields taken
    // one by one: a field wrapped whole loses its wrapping and halves its
    // quotes, and any other field is exactly as written.
    if (!StringUtils::QuotesChangeReading(text, ",")) {
        const std::vector<std::string> raw = SplitReference::SplitQuoted(text, ",", false);
        for (size_t i = 0; i < raw.size(); ++i) {
            const std::string& written = raw[i];
            const bool wrapped = written.size() >= 2 && written.front() == '"' && written.back() == '"';
            std::string expected = wrapped ? std::string() : written;
            for (size_t k = 1; wrapped && k + 1 < written.size(); ++k) {
                expected += written[k];
                k += written[k] == '"';  // the second of a doubled quote
            }
            FuzzChecks::Check(expected == fields[i] && (wrapped || written.find(',') == std::string::npos),
                              "a line without quotes that change it reads as written",
                              "line " + FuzzChecks::Shown(text) + "\n  field " + FuzzChecks::Shown(written) +
                                  " read " + FuzzChecks::Shown(fields[i]));
        }
    }

    BeatLine line;
    const BeatLine::Loss loss = line.Load(text);
    FuzzChecks::Check(loss == GeneralBeatLine::LossOf(text), "the line reader tells what a save loses",
                      "line " + FuzzChecks::Shown(text) + "\n  told " + std::to_string(static_cast<int>(loss)) +
                          ", the general rules " + std::to_string(static_cast<int>(GeneralBeatLine::LossOf(text))));
    const BeatLine general = GeneralBeatLine::Load(text);
    FuzzChecks::Check(line.Measure == general.Measure && SameBits(line.BeatInMeasure, general.BeatInMeasure) &&
                          line.Levels == general.Levels && line.EventType == general.EventType &&
                          line.Position == general.Position && line.Rotation == general.Rotation &&
                          line.Details == general.Details && line.Comment == general.Comment,
                      "the direct line reader agrees with the general rules",
                      "line " + FuzzChecks::Shown(text) + "\n  direct  " + FuzzChecks::Shown(line) +
                          "\n  general " + FuzzChecks::Shown(general));

    // The line as a song holds it (a line without levels is never saved), and
    // the same line moved the way a paste moves it.
    if (line.Levels.empty())
        line.Levels = "1";
    BeatLine moved = line;
    moved.SetTotalBeat(moved.TotalBeat() + 133 * 0.01);
    for (const BeatLine& saved : {line, moved}) {
        FuzzChecks::Check(saved.Save() == GeneralBeatLine::Save(saved),
                          "the direct line writer agrees with the general rules",
                          FuzzChecks::Shown(saved) + "\n  direct  " + FuzzChecks::Shown(saved.Save()) +
                              "\n  general " + FuzzChecks::Shown(GeneralBeatLine::Save(saved)));
        FuzzChecks::CheckLineSurvivesSave(saved);
        FuzzChecks::Check(!StringUtils::QuotesChangeReading(saved.Save(), ","), "a saved line's quotes read as written",
                          FuzzChecks::Shown(saved.Save()));
    }
    return 0;
}
