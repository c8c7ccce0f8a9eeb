// The text form in which answers cross the host bridge to the page.
#pragma once

#include <string>
#include <string_view>

namespace quillpad {

// Appends the JSON text `json` to `out` with every character outside ASCII
// written as a \uXXXX escape (a surrogate pair above U+FFFF). The page reads
// the same values, but the text it receives is pure ASCII, which the web view
// copies and parses as one-byte characters instead of converting the whole
// answer to two-byte text. Characters outside ASCII can only stand inside
// JSON strings, so the escapes are always in place. A byte that does not
// begin a well-formed UTF-8 sequence becomes \ufffd.
void append_ascii_json(std::string& out, std::string_view json);

}  // namespace quillpad
