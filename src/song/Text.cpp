#include "Text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace Text {

namespace {
char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
size_t skipBlanksAndTabs(std::string_view text, size_t i)
{
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    return i;
}
// Where the number that begins at position start ends: optional sign, digits
// with an optional point (at least one digit), optional exponent. start when
// no number begins there.
size_t numberEnd(std::string_view text, size_t start)
{
    size_t i = start;
    const size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digits = 0;
    for (; i < n && isDigit(text[i]); ++i)
        ++digits;
    if (i < n && text[i] == '.')
        for (++i; i < n && isDigit(text[i]); ++i)
            ++digits;
    if (digits == 0)
        return start;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j]))
                ++j;
            i = j;
        }
    }
    return i;
}
// The value of a text that numberEnd accepted whole. from_chars reads '.' as
// the point in every locale (strtod reads the locale's, which in Persian or
// Pashto is not even one byte). False when a double cannot hold the number:
// too large, or so small that it would read as 0.
bool readNumber(std::string_view number, double& value)
{
    if (!number.empty() && number.front() == '+')
        number.remove_prefix(1);  // from_chars takes no plus sign
    return std::from_chars(number.data(), number.data() + number.size(), value).ec == std::errc();
}
}  // namespace

bool Equal(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

std::string Lower(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = lowerAscii(c);
    return out;
}

int64_t Find(std::string_view text, std::string_view piece, int64_t start)
{
    if (start < 1)
        start = 1;
    const size_t from = static_cast<size_t>(start - 1);
    if (from > text.size())
        return 0;
    if (piece.empty())
        return start;
    if (piece.size() > text.size())
        return 0;
    for (size_t i = from; i + piece.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < piece.size() && lowerAscii(text[i + k]) == lowerAscii(piece[k]))
            ++k;
        if (k == piece.size())
            return static_cast<int64_t>(i + 1);
    }
    return 0;
}

std::string FromDouble(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    // to_chars writes as printf's "%.10g" does in the C locale, whatever the
    // program's locale: a song must read the same wherever it was saved.
    char buf[32];
    std::string s(buf, std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 10).ptr);
    if (s == "-0")
        s = "0";
    return s;
}

std::string FromInt(int64_t value)
{
    return std::to_string(value);
}

double Val(std::string_view text)
{
    const size_t start = skipBlanksAndTabs(text, 0);
    const size_t end = numberEnd(text, start);
    if (end == start)
        return 0.0;
    double value = 0.0;
    return readNumber(text.substr(start, end - start), value) ? value : 0.0;
}

bool IsNumber(std::string_view text)
{
    const size_t start = skipBlanksAndTabs(text, 0);
    const size_t end = numberEnd(text, start);
    return end > start && skipBlanksAndTabs(text, end) == text.size();
}

std::optional<double> NumberValue(std::string_view text)
{
    const size_t start = skipBlanksAndTabs(text, 0);
    const size_t end = numberEnd(text, start);
    double value = 0.0;
    if (end == start || skipBlanksAndTabs(text, end) != text.size() ||
        !readNumber(text.substr(start, end - start), value))
        return std::nullopt;
    return value;
}

bool StartsWithNumber(std::string_view text)
{
    const size_t start = skipBlanksAndTabs(text, 0);
    return numberEnd(text, start) > start;
}

int64_t Round(double value)
{
    // llround of a value beyond the range is undefined (INT64_MIN in practice,
    // which would sort an absurdly late beat first): such values take the
    // nearest end of the range instead, and NaN reads as 0.
    if (std::isnan(value))
        return 0;
    constexpr double lowest = -9223372036854775808.0;  // exact in a double
    if (value <= lowest)
        return INT64_MIN;
    if (value >= -lowest)
        return INT64_MAX;
    return static_cast<int64_t>(std::llround(value));
}

std::string Trim(std::string_view text)
{
    return std::string(Trimmed(text));
}

std::string_view Trimmed(std::string_view text)
{
    size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

}  // namespace Text
