#include "BeatLine.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "StringUtils.h"
#include "Text.h"

namespace {

// Truncates toward zero; a number beyond the range takes the nearest end of it
// and NaN reads as 0, so a wild number in a file cannot make the conversion undefined.
template <class Int>
Int truncateClamped(double x)
{
    if (std::isnan(x))
        return 0;
    // Both bounds are exact powers of two (or their negatives) in a double.
    constexpr double lowest = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double beyondHighest = -lowest;
    if (x <= lowest)
        return std::numeric_limits<Int>::min();
    if (x >= beyondHighest)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(x);
}

const std::string kCommentOnly = "<Comment Only>";

// Nearly every line of a beat file or of the clipboard is plain: no quotes,
// numbers written as digits with at most one point. Such lines are read and
// written here directly, without the general splitting, joining and number
// conversion, with exactly the same result; every other line takes the
// general way.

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
    bool extraFields = false;  // text after the eighth field
    bool fraction = false;     // in a whole-number field
};

// Fields after the eighth that hold more than blanks: a spreadsheet's empty
// columns lose nothing when they are left out.
bool HasText(std::string_view fields)
{
    return fields.find_first_not_of(", \t") != std::string_view::npos;
}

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
    size_t rest = 0;  // where the text after the eighth field begins
    auto comma = [&](size_t at) {
        if (count < 8) {
            fields[count++] = std::string_view(data + start, at - start);
            rest = at + 1;
        }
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
    else
        out.extraFields = HasText(std::string_view(data + rest, size - rest));
    double measure, beat, position, rotation;
    if (!PlainNumber(fields[0], measure) || !PlainNumber(fields[1], beat) || !PlainNumber(fields[4], position) ||
        !PlainNumber(fields[5], rotation))
        return false;
    out.fraction = measure != std::trunc(measure) || position != std::trunc(position) || rotation != std::trunc(rotation);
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

// A text field that is written as it is: no comma, quote, line break or NUL
// byte, and no blank or tab at either end (which JoinQuoted would wrap in quotes).
constexpr std::array<bool, 256> NotPlainBytes()
{
    std::array<bool, 256> bytes{};
    for (const unsigned char c : {',', '"', '\r', '\n', '\0'})
        bytes[c] = true;
    return bytes;
}

bool PlainText(const std::string& field)
{
    // One table look-up per byte: every field of every line passes here.
    static constexpr std::array<bool, 256> notPlain = NotPlainBytes();
    if (!field.empty() && (field.front() == ' ' || field.front() == '\t' || field.back() == ' ' ||
                           field.back() == '\t'))
        return false;
    bool found = false;
    for (const char c : field)
        found |= notPlain[static_cast<unsigned char>(c)];
    return !found;
}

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

double ReadBack(const char* first, const char* last)
{
    double value = 0.0;
    if (std::from_chars(first, last, value).ec != std::errc())
        return Text::Val(std::string(first, last));  // what the reader would make of it
    return value;
}

// The beat key of a measure and a beat within it, as BeatLine computes it.
int64_t KeyOf(int64_t measure, double beatInMeasure)
{
    const double totalBeat = (static_cast<double>(measure) - 1.0) * 4.0 + (beatInMeasure - 1.0);
    return Text::Round(totalBeat * 100.0);
}

// The beat as "%.10g" writes it whenever that text reads back to the same beat
// key, so the editor's own arithmetic (1.3299999999999983 at key 4033) is
// still written 1.33. Where ten digits would move the beat to another key, it
// takes the fewest further digits (up to 17) that read back to exactly the
// same value. At most 24 characters; beat must be finite.
char* PutBeat(char* cursor, int64_t measure, double beat)
{
    char* end = PutNumber(cursor, beat);
    if (beat > -1e9 && beat < 1e9 && beat == static_cast<double>(static_cast<int64_t>(beat)))
        return end;  // a whole beat is written exactly
    // Ten digits move the beat by at most 5e-10 of itself, so its key can only
    // change when its hundredths lie that close (with room for the rounding
    // of the sum) to a half; nearly every beat is far from one, and skips
    // reading its text back.
    const double hundredths = ((static_cast<double>(measure) - 1.0) * 4.0 + (beat - 1.0)) * 100.0;
    const double fromHalf = std::fabs(hundredths - std::floor(hundredths) - 0.5);
    if (fromHalf > 1e-7 * std::fabs(beat) + 1e-12 * std::fabs(hundredths) + 1e-9)
        return end;
    const double back = ReadBack(cursor, end);
    if (back == beat || KeyOf(measure, back) == KeyOf(measure, beat))
        return end;
    for (int digits = 11; digits <= 17; ++digits) {
        end = std::to_chars(cursor, cursor + 24, beat, std::chars_format::general, digits).ptr;
        if (ReadBack(cursor, end) == beat)
            break;
    }
    return end;
}

// A number field that a load and a save keep: empty (0, and written so), or
// one number that a double holds; where a whole number belongs, one that the
// 64-bit range holds (2^63 is written as the largest, which reads back as it).
bool KeepsNumber(std::string_view field, bool whole)
{
    if (Text::Trimmed(field).empty())
        return true;
    const std::optional<double> value = Text::NumberValue(field);
    return value && (!whole || (*value == std::trunc(*value) && std::fabs(*value) <= 9223372036854775808.0));
}

// What a line read the general way loses, f its first eight fields unquoted.
BeatLine::Loss GeneralLoss(std::string_view text, const std::vector<std::string>& f)
{
    if (!Text::Trimmed(f[0]).empty() && !Text::StartsWithNumber(f[0]))
        return BeatLine::Loss::NotABeatLine;
    if (HasText(StringUtils::AfterFields(text, ",", 8)))
        return BeatLine::Loss::ExtraFields;
    if (!KeepsNumber(f[0], true) || !KeepsNumber(f[1], false) || !KeepsNumber(f[4], true) || !KeepsNumber(f[5], true))
        return BeatLine::Loss::UnreadNumber;
    return BeatLine::Loss::None;
}

}  // namespace

double BeatLine::TotalBeat() const
{
    // In doubles: identical to the whole-number product for every realistic
    // measure, and without overflow for absurd ones.
    return (static_cast<double>(Measure) - 1.0) * 4.0 + (BeatInMeasure - 1.0);
}

void BeatLine::SetTotalBeat(double x)
{
    const int32_t whole = truncateClamped<int32_t>(x);
    const int32_t measureIndex = whole / 4;  // toward zero: -5 gives -1
    Measure = static_cast<int64_t>(measureIndex) + 1;
    BeatInMeasure = (1.0 + x) - static_cast<double>((Measure - 1) * 4);
}

int64_t BeatLine::BeatHundredth() const
{
    return KeyOf(Measure, BeatInMeasure);
}

void BeatLine::SetBeatHundredth(int64_t h)
{
    SetTotalBeat(static_cast<double>(h) / 100.0);
}

BeatLine::Loss BeatLine::Load(std::string_view text)
{
    PlainFields plain;
    if (ParsePlainLine(text, plain)) {
        Measure = plain.measure;
        BeatInMeasure = plain.beat;
        Levels.assign(plain.levels);
        EventType.assign(plain.eventType);
        Position = plain.position;
        Rotation = plain.rotation;
        Details.assign(plain.details);
        Comment.assign(plain.comment);
        return plain.extraFields ? Loss::ExtraFields : plain.fraction ? Loss::UnreadNumber : Loss::None;
    }
    // "//" has no letters, so the case-insensitive StartsWith is this test.
    if (text.size() >= 2 && text[0] == '/' && text[1] == '/') {
        EventType = kCommentOnly;
        Comment = Text::Trim(text.substr(2));
        return Loss::NotABeatLine;
    }
    // Only the eight fields that the line keeps are made: a huge line of
    // commas must not turn into millions of empty fields first.
    std::vector<std::string> f = StringUtils::SplitQuoted(text, ",", true, 8);
    f.resize(8);
    const Loss loss = GeneralLoss(text, f);
    Measure = truncateClamped<int64_t>(Text::Val(f[0]));
    BeatInMeasure = Text::Val(f[1]);
    Levels = std::move(f[2]);
    EventType = std::move(f[3]);
    Position = truncateClamped<int64_t>(Text::Val(f[4]));
    Rotation = truncateClamped<int64_t>(Text::Val(f[5]));
    Details = std::move(f[6]);
    Comment = std::move(f[7]);
    return loss;
}

std::string BeatLine::Save() const
{
    std::string line;
    AppendTo(line);
    return line;
}

void BeatLine::AppendTo(std::string& out) const
{
    if (!std::isfinite(BeatInMeasure) || !PlainText(Levels) || !PlainText(EventType) || !PlainText(Details) ||
        !PlainText(Comment)) {
        char beat[24];
        const std::string beatText = std::isfinite(BeatInMeasure) ? std::string(beat, PutBeat(beat, Measure, BeatInMeasure))
                                                                   : Text::FromDouble(BeatInMeasure);
        out += StringUtils::JoinQuoted({Text::FromInt(Measure), beatText, StringUtils::OneLine(Levels),
                                        StringUtils::OneLine(EventType), Text::FromInt(Position), Text::FromInt(Rotation),
                                        StringUtils::OneLine(Details), StringUtils::OneLine(Comment)},
                                       ",");
        return;
    }
    const size_t start = out.size();
    const size_t most =
        3 * 20 + 24 + 7 + Levels.size() + EventType.size() + Details.size() + Comment.size();
    out.resize(start + most);
    char* p = out.data() + start;
    p = PutInteger(p, Measure);
    *p++ = ',';
    p = PutBeat(p, Measure, BeatInMeasure);
    *p++ = ',';
    p = Put(p, Levels);
    *p++ = ',';
    p = Put(p, EventType);
    *p++ = ',';
    p = PutInteger(p, Position);
    *p++ = ',';
    p = PutInteger(p, Rotation);
    *p++ = ',';
    p = Put(p, Details);
    *p++ = ',';
    p = Put(p, Comment);
    out.resize(static_cast<size_t>(p - out.data()));
}

bool BeatLine::OverlapsLevels(const std::string& levels) const
{
    for (char c : levels)
        if (StringUtils::Contains(Levels, std::string(1, c)))
            return true;
    return false;
}
