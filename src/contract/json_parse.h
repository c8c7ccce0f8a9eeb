// Parsing JSON text that comes from outside the program: call arguments
// from the page and the runner, a chat service's bodies.
//
// nlohmann's parser itself does not recurse, but copying a value does, and
// the parser copies: an ordered object that grows past a member moves its
// members by copy. A member nested tens of thousands of levels deep then
// overflows the stack. Text nested deeper than kMaxJsonDepth is therefore
// refused before any tree is built; no record comes anywhere near it.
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

// `text` as a tree, or a discarded value when it is not JSON or nests
// deeper than kMaxJsonDepth.
Json parse_outside_json(std::string_view text);

}  // namespace quillpad
