#include "StringUtils.h"

#include <algorithm>

#include "Text.h"

namespace StringUtils {

namespace {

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

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The separator occurs at index i of the text (compared as Text::Find does).
bool separatorAt(std::string_view text, size_t i, std::string_view separator)
{
    for (size_t k = 0; k < separator.size(); ++k)
        if (lowerAscii(text[i + k]) != lowerAscii(separator[k]))
            return false;
    return true;
}

// Index of the first separator at or after index from that lies outside
// double-quoted stretches; npos when there is none, also when a stretch
// opened before it never closes. A quote is looked at before a separator
// that starts at the same index. Each character is looked at once, so that
// splitting a whole line stays linear however its quotes lie.
size_t nextSeparatorOutsideQuotes(std::string_view text, std::string_view separator, size_t from)
{
    for (size_t i = from; i + separator.size() <= text.size();) {
        if (i < text.size() && text[i] == '"') {
            const size_t close = text.find('"', i + 1);
            if (close == std::string_view::npos)
                return std::string_view::npos;  // the stretch never closes
            i = close + 1;
            continue;
        }
        if (separatorAt(text, i, separator))
            return i;
        ++i;
    }
    return std::string_view::npos;
}

// Removes the wrapping quotes of a field and turns every doubled quote into
// one, in place.
void unquoteField(std::string& field)
{
    if (!field.empty() && field.front() == '"') {
        if (field.size() >= 2 && field.back() == '"')
            field.pop_back();
        field.erase(0, 1);
    }
    if (field.find('"') == std::string::npos)
        return;
    size_t to = 0;
    for (size_t i = 0; i < field.size(); ++i) {
        field[to++] = field[i];
        if (field[i] == '"' && i + 1 < field.size() && field[i + 1] == '"')
            ++i;
    }
    field.resize(to);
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

bool StartsWith(std::string_view text, std::string_view prefix)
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
    if (start < 1)
        start = 1;
    if (static_cast<uint64_t>(start - 1) > text.size())
        return 0;
    const size_t at = nextSeparatorOutsideQuotes(text, find, static_cast<size_t>(start - 1));
    return at == std::string_view::npos ? 0 : static_cast<int64_t>(at) + 1;
}

std::vector<std::string> SplitQuoted(std::string_view text, std::string_view separator, bool unquote,
                                     size_t maxFields)
{
    std::vector<std::string> fields;
    if (separator.empty()) {
        // An empty separator cannot split anything (and would never advance).
        fields.emplace_back(text);
    } else {
        const size_t most = std::max<size_t>(maxFields, 1);
        // Counted first, so that a line of many fields does not move them
        // all each time the array grows.
        size_t count = 1;
        for (size_t at = nextSeparatorOutsideQuotes(text, separator, 0);
             at != std::string_view::npos && count < most;
             at = nextSeparatorOutsideQuotes(text, separator, at + separator.size()))
            ++count;
        fields.reserve(count);
        for (size_t from = 0; fields.size() < most;) {
            const size_t at = nextSeparatorOutsideQuotes(text, separator, from);
            const bool last = at == std::string_view::npos;
            fields.emplace_back(last ? text.substr(from) : text.substr(from, at - from));
            if (unquote)
                unquoteField(fields.back());  // while the field is still in the cache
            if (last)
                return fields;
            from = at + separator.size();
        }
        return fields;
    }
    if (unquote)
        unquoteField(fields.back());
    return fields;
}

std::string_view AfterFields(std::string_view text, std::string_view separator, size_t n)
{
    if (separator.empty() || n == 0)
        return n == 0 ? text : std::string_view();
    size_t at = nextSeparatorOutsideQuotes(text, separator, 0);
    for (size_t fields = 1; fields < n && at != std::string_view::npos; ++fields)
        at = nextSeparatorOutsideQuotes(text, separator, at + separator.size());
    return at == std::string_view::npos ? std::string_view() : text.substr(at + separator.size());
}

bool QuotesChangeReading(std::string_view text, std::string_view separator)
{
    if (separator.empty() || text.find('"') == std::string_view::npos)
        return false;
    for (size_t from = 0;;) {
        const size_t at = nextSeparatorOutsideQuotes(text, separator, from);
        const std::string_view field = at == std::string_view::npos ? text.substr(from) : text.substr(from, at - from);
        if (field.find('"') != std::string_view::npos) {
            // Wrapped whole, with every quote inside doubled: as JoinQuoted writes it.
            bool wrapped = field.size() >= 2 && field.front() == '"' && field.back() == '"';
            for (size_t i = 1; wrapped && i + 1 < field.size(); ++i)
                if (field[i] == '"')
                    wrapped = field[++i] == '"' && i + 1 < field.size();
            if (!wrapped) {
                // Otherwise a quote counts only as the character it is: the
                // field holds no separator that the quotes kept in it, and
                // unquoting leaves it as it is.
                bool holdsSeparator = false;
                for (size_t i = 0; !holdsSeparator && i + separator.size() <= field.size(); ++i)
                    holdsSeparator = separatorAt(field, i, separator);
                if (holdsSeparator || field.front() == '"' || field.find("\"\"") != std::string_view::npos)
                    return true;
            }
        }
        if (at == std::string_view::npos)
            return false;
        from = at + separator.size();
    }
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

std::vector<double> SplitToVal(std::string_view text, std::string_view separator)
{
    std::vector<double> values;
    if (text.empty())
        return values;
    if (separator.empty()) {
        values.push_back(Text::Val(text));
        return values;
    }
    // Counted first, so that the table takes exactly the memory it needs.
    values.reserve(CountPieces(text, separator));
    for (size_t from = 0;;) {
        const size_t at = static_cast<size_t>(Text::Find(text, separator, static_cast<int64_t>(from) + 1));
        if (at == 0) {
            values.push_back(Text::Val(text.substr(from)));
            return values;
        }
        values.push_back(Text::Val(text.substr(from, at - 1 - from)));
        from = at - 1 + separator.size();
    }
}

size_t CountPieces(std::string_view text, std::string_view separator)
{
    if (text.empty())
        return 0;
    if (separator.empty())
        return 1;
    size_t count = 1;
    for (int64_t at = Text::Find(text, separator); at != 0;
         at = Text::Find(text, separator, at + static_cast<int64_t>(separator.size())))
        ++count;
    return count;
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
    if (text.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos)
        return text;
    std::string line;
    line.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        line += text[i] == '\r' || text[i] == '\n' || text[i] == '\0' ? ' ' : text[i];
    }
    return line;
}

}  // namespace StringUtils
