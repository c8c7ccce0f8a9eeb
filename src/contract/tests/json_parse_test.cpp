#include "contract/json_parse.h"

#include <gtest/gtest.h>

#include <string>

namespace quillpad {
namespace {

TEST(JsonDepth, CountsOpenStructuresOutsideStrings) {
  const std::pair<std::string, bool> within_two[] = {
      {"1", true},
      {R"({"a":[1,2],"b":{}})", true},
      {"[[[]]]", false},
      {R"({"a":{"b":[1]}})", false},
      // Brackets inside strings do not count, escaped quotes do not end them.
      {R"([["[[[{{{"]])", true},
      {R"(["\"[[[{{{"])", true},
      // An escaped backslash does end before the quote that follows it.
      {R"(["\\",[[1]]])", false},
      {R"(["a\\\\",[[1]]])", false},
      // An escaped backslash then an escaped quote: the string goes on.
      {R"(["\\\"[[[",1])", true},
      {R"(["x\"y\"z","[[["])", true},
      // Closers free their level again.
      {"[[]] [[]] [[]]", true},
      // Text that is not JSON is left to the parser.
      {R"("[[[[)", true},
      {"]]]][[", true},
  };
  for (const auto& [text, within] : within_two) EXPECT_EQ(json_depth_within(text, 2), within) << text;
}

// The shape that once overflowed the stack while parsing: a deep member
// followed by another key of the same object.
std::string deep_member(std::size_t levels) {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += R"({"a":)";
  text += "1";
  for (std::size_t i = 0; i < levels; ++i) text += R"(,"b":2})";
  return text;
}

TEST(JsonDepth, OutsideTextParsesUpToTheLimitOnly) {
  EXPECT_TRUE(parse_outside_json(deep_member(kMaxJsonDepth)).is_object());
  EXPECT_TRUE(parse_outside_json(deep_member(kMaxJsonDepth + 1)).is_discarded());
  EXPECT_TRUE(parse_outside_json(deep_member(200000)).is_discarded());
  EXPECT_TRUE(parse_outside_json("{\"a\":").is_discarded());
}

}  // namespace
}  // namespace quillpad
