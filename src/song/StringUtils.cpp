#include "StringUtils.h"

#include "Text.h"

namespace StringUtils {

namespace {

const std::string kQuote = "\"";

bool IsBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}

// The last n bytes of the text equal the suffix; a suffix longer than the text
// never matches.
bool endsWithIgnoringCase(const std::string& text, const std::string& suffix)
{
    if (suffix.size() > text.size())
        return false;
    return Text::Equal(text.substr(text.size() - suffix.size()), suffix);
}

// Splits at every occurrence of separator, empty pieces kept. separator must not be empty.
std::vector<std::string> splitPlain(const std::string& text, const std::string& separator)
{
    std::vector<std::string> pieces;
    int64_t from = 1;
    for (;;) {
        const int64_t at = Text::Find(text, separator, from);
        if (at == 0) {
            pieces.push_back(text.substr(static_cast<size_t>(from - 1)));
            return pieces;
        }
        pieces.push_back(text.substr(static_cast<size_t>(from - 1), static_cast<size_t>(at - from)));
        from = at + static_cast<int64_t>(separator.size());
    }
}

// Removes the wrapping quotes of a field and turns every doubled quote into one.
std::string unquoteField(const std::string& field)
{
    std::string inner = field;
    if (!inner.empty() && inner.front() == '"') {
        if (inner.size() >= 2 && inner.back() == '"')
            inner = inner.substr(1, inner.size() - 2);
        else
            inner = inner.substr(1);
    }
    std::string out;
    out.reserve(inner.size());
    for (size_t i = 0; i < inner.size(); ++i) {
        out.push_back(inner[i]);
        if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"')
            ++i;
    }
    return out;
}

}  // namespace

std::string Chop(const std::string& text, const std::string& suffix)
{
    if (!endsWithIgnoringCase(text, suffix))
        return text;
    return text.substr(0, text.size() - suffix.size());
}

bool Contains(const std::string& text, const std::string& piece)
{
    return piece.empty() || Text::Find(text, piece) > 0;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    if (prefix.size() > text.size())
        return false;
    return Text::Equal(text.substr(0, prefix.size()), prefix);
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return endsWithIgnoringCase(text, suffix);
}

int64_t InStrQuoted(int64_t start, const std::string& text, const std::string& find)
{
    for (;;) {
        const int64_t r = Text::Find(text, find, start);
        if (r < 1)
            return r;
        const int64_t q = Text::Find(text, kQuote, start);
        if (q == 0 || r < q)
            return r;
        const int64_t c = Text::Find(text, kQuote, q + 1);
        if (c == 0)
            return 0;  // the stretch never closes
        start = c + 1;
    }
}

std::vector<std::string> SplitQuoted(const std::string& text, const std::string& separator, bool unquote)
{
    std::vector<std::string> fields;
    // An empty separator cannot split anything (and would never advance).
    if (separator.empty() || !Contains(text, separator)) {
        fields.push_back(text);
    } else if (text.find('"') == std::string::npos) {
        fields = splitPlain(text, separator);
    } else {
        int64_t g = 1;
        for (;;) {
            const int64_t h = InStrQuoted(g, text, separator);
            if (h == 0) {
                fields.push_back(text.substr(static_cast<size_t>(g - 1)));
                break;
            }
            fields.push_back(text.substr(static_cast<size_t>(g - 1), static_cast<size_t>(h - g)));
            g = h + static_cast<int64_t>(separator.size());
        }
    }
    if (unquote)
        for (std::string& field : fields)
            field = unquoteField(field);
    return fields;
}

std::string JoinQuoted(const std::vector<std::string>& fields, const std::string& separator)
{
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += separator;
        const std::string& field = fields[i];
        const bool hasQuote = field.find('"') != std::string::npos;
        const bool hasSeparator = !separator.empty() && Contains(field, separator);
        // Readers trim lines, and so cut a blank or tab from the end of the
        // last field; inside quotes it stays.
        const bool blankAtAnEnd = !field.empty() && (IsBlankOrTab(field.front()) || IsBlankOrTab(field.back()));
        if (!hasQuote && !hasSeparator && !blankAtAnEnd) {
            out += field;
            continue;
        }
        // Doubling the quotes keeps free text with quotes intact through a
        // split with unquote, and keeps a separator inside it unsplit.
        out += '"';
        for (char c : field) {
            out += c;
            if (c == '"')
                out += '"';
        }
        out += '"';
    }
    return out;
}

std::vector<double> SplitToVal(const std::string& text, const std::string& separator)
{
    std::vector<double> values;
    if (text.empty())
        return values;
    if (separator.empty()) {
        values.push_back(Text::Val(text));
        return values;
    }
    for (const std::string& piece : splitPlain(text, separator))
        values.push_back(Text::Val(piece));
    return values;
}

std::string LineEnding(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n')
            return "\n";
        if (text[i] == '\r')
            return (i + 1 < text.size() && text[i + 1] == '\n') ? "\r\n" : "\r";
    }
    return Text::EndOfLine;
}

std::string OneLine(const std::string& text)
{
    std::string line;
    line.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        line += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
    }
    return line;
}

}  // namespace StringUtils
