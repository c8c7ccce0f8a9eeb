// The text forms in which calls and answers cross the host bridge.
#pragma once

#include <optional>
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

// One page call as it crosses the bridge: "<key>\n<command as a JSON
// string>\n<arguments as JSON text>".
struct BridgeCall {
  std::string command;
  std::string_view args;  // a view into the envelope
};

// The call in `envelope`, or nothing when it does not carry `key` (compared
// in constant time) or is not of that form. The arguments are left as text
// for the command's strict reader.
std::optional<BridgeCall> read_bridge_envelope(std::string_view envelope, std::string_view key);

}  // namespace quillpad
