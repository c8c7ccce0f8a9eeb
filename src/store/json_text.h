// The one JSON text writer of the records: strings keep non-ASCII characters
// as UTF-8 and escape only the quote, the backslash and control characters;
// reals always carry a decimal point or an exponent; integers are plain digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillpad::json_text {

void append_string(std::string& out, std::string_view text);
void append_int(std::string& out, int64_t value);
// Shortest text that reads back as the same double; 3 is written "3.0".
// A value JSON cannot carry (infinite, NaN) is written null.
void append_real(std::string& out, double value);
inline void append_bool(std::string& out, bool value) { out += value ? "true" : "false"; }

// True when `text` is well-formed UTF-8 (no overlongs, surrogates or values
// past U+10FFFF).
bool is_valid_utf8(std::string_view text);
// `text` with every byte that does not begin a well-formed UTF-8 sequence
// replaced by U+FFFD, for names (file names, paths) that must become text.
std::string to_valid_utf8(std::string_view text);
// True when `text` is made only of Unicode white space (or is empty).
// Expects valid UTF-8.
bool is_unicode_blank(std::string_view text);
// `text` without Unicode white space at either end. Expects valid UTF-8.
std::string_view trim_white_space(std::string_view text);

}  // namespace quillpad::json_text
