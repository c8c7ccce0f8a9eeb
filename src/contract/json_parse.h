// Reading JSON text that comes from outside the program: call arguments
// from the page and the runner, a chat service's bodies.
//
// Three hazards of the stock parser are kept out here:
// - Copying a value recurses, and the stock parser copies: an ordered object
//   that grows past a member moves its members by copy, so a member nested
//   tens of thousands of levels deep overflows the stack. Text nested deeper
//   than kMaxJsonDepth is refused before any tree is built; no record comes
//   anywhere near it.
// - An ordered object looks for an existing key on every insert, so an
//   object of n members costs n² to parse. The tree here is built with a
//   key index for wide objects: time close to linear in the text's size.
// - The stock lexer takes a raw NUL byte for the end of the text and accepts
//   whatever garbage follows. JSON allows no raw NUL anywhere, so such text
//   is not JSON here.
#pragma once

#include <cstddef>
#include <string_view>

#include "contract/command.h"

namespace quillpad {

inline constexpr std::size_t kMaxJsonDepth = 256;

// False when some point of `text` lies inside more than `limit` open arrays
// and objects. One pass without recursion; strings and their escapes are
// skipped; text that is not JSON is left for the parser to judge.
bool json_depth_within(std::string_view text, std::size_t limit = kMaxJsonDepth);

enum class JsonFault { none, not_json, too_deep };

struct OutsideJson {
  Json value;  // discarded unless `fault` is none
  JsonFault fault = JsonFault::none;
};

// `text` as a tree. Members keep their order; a repeated key keeps its first
// place and its last value. Too deep is judged before anything else is, so
// it wins over any other defect of the text.
OutsideJson read_outside_json(std::string_view text);

// `text` as a tree, or a discarded value when it is not JSON or nests
// deeper than kMaxJsonDepth.
Json parse_outside_json(std::string_view text);

// Whether `text` is one JSON text (no raw NUL included), at any depth,
// without building a tree.
bool is_json_text(std::string_view text);

}  // namespace quillpad
