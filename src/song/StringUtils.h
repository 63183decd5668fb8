#pragma once
// Text helpers shared by the beat file, the clipboard text and the metafile.
// Every comparison and search is the case-insensitive one of Text.h; positions
// count from 1 and 0 means "not found".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace StringUtils {

// The text without the suffix when it ends with it (one occurrence only).
std::string Chop(const std::string& text, const std::string& suffix);
// True when piece is empty or occurs in text.
bool Contains(const std::string& text, const std::string& piece);
bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(const std::string& text, const std::string& suffix);

// First occurrence of find at or after start that lies outside a double-quoted
// stretch; 0 when none (also when a stretch opened before it never closes).
int64_t InStrQuoted(int64_t start, const std::string& text, const std::string& find);

// Splits a beat-file line into fields, honouring double quotes. With unquote
// the wrapping quotes are removed and doubled quotes become one. With
// maxFields, only the first maxFields fields are made (each exactly as in the
// whole split), so that a reader that keeps a few fields of a huge line does
// not hold all the others first. Takes time linear in the text's length.
std::vector<std::string> SplitQuoted(std::string_view text, std::string_view separator, bool unquote,
                                     size_t maxFields = SIZE_MAX);
// The text after the first n fields of SplitQuoted's split and the separator
// that ends them: the fields a split into at most n leaves out. Empty when
// the text has no more than n fields.
std::string_view AfterFields(std::string_view text, std::string_view separator, size_t n);
// True when a double quote changes how SplitQuoted with unquote reads the
// text: it takes a separator into a field ("12\" ramp,Intro" is one field),
// or the field read differs from the field as written (a leading quote goes,
// two quotes become one). The quoting that JoinQuoted writes, a whole field
// between quotes with the quotes inside it doubled, is how such a field is
// meant to be written and does not count; nor does a quote inside a field
// that neither joins nor changes anything ("say \"hi\"").
bool QuotesChangeReading(std::string_view text, std::string_view separator);
// Joins fields with the separator; a field that holds the separator or a double
// quote, or that starts or ends with a blank or tab, is wrapped in double
// quotes with its own quotes doubled.
std::string JoinQuoted(const std::vector<std::string>& fields, const std::string& separator);

// Splits at every separator (empty pieces kept) and reads the number at the
// start of each piece; the empty text gives an empty array.
std::vector<double> SplitToVal(std::string_view text, std::string_view separator);
// How many pieces SplitToVal makes of the text (0 for the empty text).
size_t CountPieces(std::string_view text, std::string_view separator);

// The first line ending in the text (LF, CR LF or CR); the platform's when none.
std::string LineEnding(const std::string& text);

// The text as one line of a file: each CR LF, CR or LF becomes one blank, since
// a line break inside a field would end the line there and the reload would
// make a new line of the rest; a NUL byte becomes a blank too, since the
// readers refuse a file that holds one.
std::string OneLine(const std::string& text);

}  // namespace StringUtils
