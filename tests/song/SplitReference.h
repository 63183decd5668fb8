#pragma once
// The quote-aware split as it first stood: a search from each field's start
// that rescans up to the line's next quote for every field (quadratic on long
// quoted lines). Kept as the reference that the linear split must agree with.
// Shared by the unit tests and the fuzz targets.
#include <cstdint>
#include <string>
#include <vector>

#include "StringUtils.h"
#include "Text.h"

namespace SplitReference {

inline int64_t InStrQuoted(int64_t start, const std::string& text, const std::string& find)
{
    for (;;) {
        const int64_t r = Text::Find(text, find, start);
        if (r < 1)
            return r;
        const int64_t q = Text::Find(text, "\"", start);
        if (q == 0 || r < q)
            return r;
        const int64_t c = Text::Find(text, "\"", q + 1);
        if (c == 0)
            return 0;
        start = c + 1;
    }
}

inline std::string Unquote(const std::string& field)
{
    std::string inner = field;
    if (!inner.empty() && inner.front() == '"')
        inner = inner.size() >= 2 && inner.back() == '"' ? inner.substr(1, inner.size() - 2) : inner.substr(1);
    std::string out;
    for (size_t i = 0; i < inner.size(); ++i) {
        out.push_back(inner[i]);
        if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"')
            ++i;
    }
    return out;
}

inline std::vector<std::string> SplitQuoted(const std::string& text, const std::string& separator, bool unquote)
{
    std::vector<std::string> fields;
    if (separator.empty() || !StringUtils::Contains(text, separator)) {
        fields.push_back(text);
    } else if (text.find('"') == std::string::npos) {
        int64_t from = 1;
        for (;;) {
            const int64_t at = Text::Find(text, separator, from);
            if (at == 0) {
                fields.push_back(text.substr(static_cast<size_t>(from - 1)));
                break;
            }
            fields.push_back(text.substr(static_cast<size_t>(from - 1), static_cast<size_t>(at - from)));
            from = at + static_cast<int64_t>(separator.size());
        }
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
            field = Unquote(field);
    return fields;
}

}  // namespace SplitReference
