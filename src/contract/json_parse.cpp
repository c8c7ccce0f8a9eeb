#include "contract/json_parse.h"

#include <cstring>

namespace quillpad {

bool json_depth_within(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end) {
    const char c = *at++;
    if (c == '"') {
      // Strings are most of a record's text: jump from quote to quote. A
      // quote ends the string unless an odd run of backslashes escapes it;
      // such a run never reaches back past `at`, which follows a quote.
      for (;;) {
        const auto* quote = static_cast<const char*>(std::memchr(at, '"', end - at));
        if (quote == nullptr) return true;  // unterminated: the parser's to judge
        const char* run = quote;
        while (run > at && run[-1] == '\\') --run;
        at = quote + 1;
        if ((quote - run) % 2 == 0) break;
      }
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

Json parse_outside_json(std::string_view text) {
  if (!json_depth_within(text)) return Json(Json::value_t::discarded);
  return Json::parse(text, nullptr, /*allow_exceptions=*/false);
}

}  // namespace quillpad
