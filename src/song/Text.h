#pragma once
// The program's one rule for each text and number conversion: every comparison,
// every number written as text, every number read from text and every rounding
// goes through these, so that files, clipboard and screen agree.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Text {

// ASCII case-insensitive equality (file suffixes, metafile keys, event types).
bool Equal(std::string_view a, std::string_view b);
// ASCII lower case; other bytes (UTF-8 sequences) unchanged.
std::string Lower(const std::string& text);
// Position (from 1) of the first case-insensitive occurrence of piece at or
// after position start; 0 when there is none. An empty piece is found at start.
int64_t Find(std::string_view text, std::string_view piece, int64_t start = 1);

// At most 10 significant digits, no trailing zeros and no trailing point:
// 1.3299999999999983 -> "1.33", 1.0 -> "1", 4.99 -> "4.99". The point is '.'
// in every locale.
std::string FromDouble(double value);
std::string FromInt(int64_t value);

// The number at the start of a text: leading blanks skipped, optional sign,
// digits, decimals and exponent, '.' as the point in every locale; 0 when
// there is none or when a double cannot hold it (1e400).
double Val(std::string_view text);
// True when the text is one such number and nothing else, blanks and tabs at
// either end aside: " -2.5 " and "1e3" are, "", "1x" and "32 bars" are not.
bool IsNumber(std::string_view text);
// The value of a text that IsNumber accepts, when a double holds it (1e400 it
// does not); nothing otherwise.
std::optional<double> NumberValue(std::string_view text);
// True when a number begins the text, blanks and tabs before it aside: Val
// reads one there. "12 bars" and "-.5x" do, "x1", "." and "" do not.
bool StartsWithNumber(std::string_view text);

// Rounding to a whole number: half away from zero; values beyond the 64-bit
// range take its nearest end, NaN gives 0.
int64_t Round(double value);

// Blanks, tabs and line endings removed from both ends.
std::string Trim(std::string_view text);
// The same, as a view into the text.
std::string_view Trimmed(std::string_view text);

// The platform line ending.
inline const std::string EndOfLine = "\n";

}  // namespace Text
