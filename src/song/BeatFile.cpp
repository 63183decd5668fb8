#include "BeatFile.h"

#include <algorithm>
#include <charconv>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "SongFiles.h"
#include "Text.h"

// Reading and writing go through BeatLine::Load and BeatLine::Save, except for
// the plain lines that make up nearly every beat file (no quotes, numbers
// written as digits with at most one point), which are handled here without
// the general splitting and number conversion; the results are identical.

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A field that is empty or reads as -?digits[.digits], short enough that its
// value is exact as an integer after truncation. Text::Val reads those as the
// correctly rounded nearest double, and so does this: with at most 15 digits
// both the digits as a whole number and the power of ten are exact doubles,
// and one IEEE division of exact values is correctly rounded.
bool PlainNumber(std::string_view field, double& value)
{
    static constexpr double powersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (field.empty()) {
        value = 0.0;
        return true;
    }
    if (field.size() > 15)
        return false;
    const bool negative = field[0] == '-';
    size_t i = negative ? 1 : 0;
    int64_t digits = 0;
    size_t wholeDigits = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i, ++wholeDigits)
        digits = digits * 10 + (field[i] - '0');
    if (wholeDigits == 0)
        return false;
    size_t fractionDigits = 0;
    if (i < field.size()) {
        if (field[i] != '.')
            return false;
        for (++i; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i, ++fractionDigits)
            digits = digits * 10 + (field[i] - '0');
        if (fractionDigits == 0 || i != field.size())
            return false;
    }
    value = static_cast<double>(digits) / powersOfTen[fractionDigits];
    if (negative)
        value = -value;
    return true;
}

// One bit (the top bit of the byte) for every byte of word that equals byte.
uint64_t BytesEqual(uint64_t word, unsigned char byte)
{
    constexpr uint64_t low7 = 0x7f7f7f7f7f7f7f7fULL;
    const uint64_t x = word ^ (0x0101010101010101ULL * byte);
    return ~(((x & low7) + low7) | x | low7);
}

// The fields of a plain line, the texts still inside the file's text.
struct PlainFields {
    int64_t measure = 0;
    double beat = 0.0;
    int64_t position = 0;
    int64_t rotation = 0;
    std::string_view levels, eventType, details, comment;
};

// What BeatLine::Load would read from a plain line; false for any other line.
bool ParsePlainLine(std::string_view line, PlainFields& out)
{
    if (line.size() >= 2 && line[0] == '/' && line[1] == '/')
        return false;
    const char* const data = line.data();
    const size_t size = line.size();
    std::string_view fields[8];
    size_t count = 0;
    size_t start = 0;
    auto comma = [&](size_t at) {
        if (count < 8)
            fields[count++] = std::string_view(data + start, at - start);
        start = at + 1;
    };
    // Eight bytes at a time: lines are short and their commas many.
    size_t i = 0;
    for (; std::endian::native == std::endian::little && i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, 8);
        if (BytesEqual(word, '"'))
            return false;
        for (uint64_t commas = BytesEqual(word, ','); commas; commas &= commas - 1) {
            comma(i + static_cast<size_t>(std::countr_zero(commas)) / 8);  // lowest bits: first byte
        }
    }
    for (; i < size; ++i) {
        if (data[i] == '"')
            return false;
        if (data[i] == ',')
            comma(i);
    }
    if (count < 8)
        fields[count] = std::string_view(data + start, size - start);
    double measure, beat, position, rotation;
    if (!PlainNumber(fields[0], measure) || !PlainNumber(fields[1], beat) || !PlainNumber(fields[4], position) ||
        !PlainNumber(fields[5], rotation))
        return false;
    out.measure = static_cast<int64_t>(measure);
    out.beat = beat;
    out.levels = fields[2];
    out.eventType = fields[3];
    out.position = static_cast<int64_t>(position);
    out.rotation = static_cast<int64_t>(rotation);
    out.details = fields[6];
    out.comment = fields[7];
    return true;
}

bool PlainText(const std::string& field)
{
    for (const char c : field)
        if (c == ',' || c == '"')
            return false;
    return true;
}

// A text written through a cursor into room made beforehand, without the
// bookkeeping of appending piece by piece.
class TextBuilder {
public:
    explicit TextBuilder(size_t expected) { mText.resize(expected); }
    // Room for at least `size` more characters, at the returned cursor.
    char* Room(size_t size)
    {
        if (mUsed + size > mText.size())
            mText.resize(std::max(mText.size() * 2, mUsed + size));
        return mText.data() + mUsed;
    }
    void Advance(char* cursor) { mUsed = static_cast<size_t>(cursor - mText.data()); }
    void Append(std::string_view piece)
    {
        char* cursor = Room(piece.size());
        std::memcpy(cursor, piece.data(), piece.size());
        Advance(cursor + piece.size());
    }
    std::string Take()
    {
        mText.resize(mUsed);
        return std::move(mText);
    }

private:
    std::string mText;
    size_t mUsed = 0;
};

char* Put(char* cursor, const std::string& piece)
{
    std::memcpy(cursor, piece.data(), piece.size());
    return cursor + piece.size();
}

char* PutInteger(char* cursor, int64_t value)
{
    if (value >= 0 && value < 10) {
        *cursor = static_cast<char>('0' + value);
        return cursor + 1;
    }
    return std::to_chars(cursor, cursor + 20, value).ptr;
}

// "%.10g", as Text::FromDouble writes a finite number (at most 17 characters).
char* PutNumber(char* cursor, double value)
{
    // Whole beats: "%.10g" writes a whole number below 1e9 as its digits, and
    // negative zero as "0" after FromDouble's correction.
    if (value > -1e9 && value < 1e9 && value == static_cast<double>(static_cast<int64_t>(value)))
        return PutInteger(cursor, static_cast<int64_t>(value));
    char* const end = std::to_chars(cursor, cursor + 24, value, std::chars_format::general, 10).ptr;
    if (end - cursor == 2 && cursor[0] == '-' && cursor[1] == '0') {
        cursor[0] = '0';
        return cursor + 1;
    }
    return end;
}

// BeatLine::Save added to out for a line whose texts need no quoting;
// false (and out untouched) otherwise.
bool SavePlainLine(const BeatLine& beatLine, TextBuilder& out)
{
    if (!std::isfinite(beatLine.BeatInMeasure) || !PlainText(beatLine.Levels) || !PlainText(beatLine.EventType) ||
        !PlainText(beatLine.Details) || !PlainText(beatLine.Comment))
        return false;
    const size_t most = 3 * 20 + 24 + 7 + beatLine.Levels.size() + beatLine.EventType.size() +
                        beatLine.Details.size() + beatLine.Comment.size();
    char* p = out.Room(most);
    p = PutInteger(p, beatLine.Measure);
    *p++ = ',';
    p = PutNumber(p, beatLine.BeatInMeasure);
    *p++ = ',';
    p = Put(p, beatLine.Levels);
    *p++ = ',';
    p = Put(p, beatLine.EventType);
    *p++ = ',';
    p = PutInteger(p, beatLine.Position);
    *p++ = ',';
    p = PutInteger(p, beatLine.Rotation);
    *p++ = ',';
    p = Put(p, beatLine.Details);
    *p++ = ',';
    p = Put(p, beatLine.Comment);
    out.Advance(p);
    return true;
}

}  // namespace

SongLines ParseBeatText(const std::string& text)
{
    SongLines lines;
    const size_t n = text.size();
    const char* data = text.data();

    // Lines of one key usually stand together: they wait in run until the key
    // changes and then go into their LineArray at once, which so needs a single
    // allocation, and each BeatLine is built in its place. A line that takes the
    // general way waits, loaded, in loaded.
    constexpr size_t plain = static_cast<size_t>(-1);
    struct Pending {
        PlainFields fields;
        size_t loadedIndex;  // into loaded, or plain
    };
    std::vector<Pending> run;
    std::vector<BeatLine> loaded;
    int64_t runKey = 0;
    auto flush = [&] {
        if (run.empty())
            return;
        LineArray& lineArray = lines.try_emplace(lines.end(), runKey, runKey)->second;
        lineArray.Items.reserve(lineArray.Items.size() + run.size());
        for (const Pending& pending : run) {
            if (pending.loadedIndex != plain) {
                lineArray.Items.push_back(std::move(loaded[pending.loadedIndex]));
                continue;
            }
            const PlainFields& f = pending.fields;
            lineArray.Items.push_back(BeatLine{f.measure, f.beat, std::string(f.levels), std::string(f.eventType),
                                               f.position, f.rotation, std::string(f.details),
                                               std::string(f.comment)});
        }
        run.clear();
        loaded.clear();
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

    // The header line, whatever it holds.
    size_t pos = n == 0 ? 0 : lineEnd(0);

    std::string line;   // reused for the lines that take the general way
    BeatLine position;  // the beat position of a plain line, for its key
    while (pos < n) {
        // Step over one line ending: LF, CR LF or CR.
        if (data[pos] == '\r' && pos + 1 < n && data[pos + 1] == '\n')
            ++pos;
        if (++pos >= n)
            break;
        const size_t end = lineEnd(pos);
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

        Pending pending{};
        BeatLine general;
        const bool isPlain = ParsePlainLine(std::string_view(data + first, stop - first), pending.fields);
        int64_t key;
        if (isPlain) {
            position.Measure = pending.fields.measure;
            position.BeatInMeasure = pending.fields.beat;
            key = position.BeatHundredth();
        } else {
            line.assign(data + first, stop - first);
            general.Load(line);
            key = general.BeatHundredth();
        }
        if (!run.empty() && key != runKey)
            flush();
        runKey = key;
        pending.loadedIndex = plain;
        if (!isPlain) {
            pending.loadedIndex = loaded.size();
            loaded.push_back(std::move(general));
        }
        run.push_back(pending);
    }
    flush();
    return lines;
}

SongLines ReadBeatFile(const std::filesystem::path& file)
{
    std::optional<std::string> text = ReadTextFileIfExists(file);
    if (!text)
        return {};
    return ParseBeatText(*text);
}

namespace {

void BuildBeatText(SongLines& lines, TextBuilder& text)
{
    text.Append(BeatFileHeader);
    text.Append(Text::EndOfLine);
    for (auto& entry : lines) {
        LineArray& lineArray = entry.second;
        lineArray.Cleanup();
        for (const BeatLine& beatLine : lineArray.Items) {
            if (!SavePlainLine(beatLine, text))
                text.Append(beatLine.Save());
            text.Append(Text::EndOfLine);
        }
    }
}

}  // namespace

std::string BeatFileText(SongLines& lines)
{
    // Room for about two short lines per key; a bigger song just grows.
    TextBuilder text(128 + lines.size() * 64);
    BuildBeatText(lines, text);
    return text.Take();
}

void WriteBeatFile(const std::filesystem::path& file, SongLines& lines)
{
    WriteFileAtomically(file, BeatFileText(lines));
}
