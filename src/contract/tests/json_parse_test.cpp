#include "contract/json_parse.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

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

TEST(OutsideJson, ARawNulAnywhereIsNotJson) {
  using namespace std::string_literals;
  const std::pair<std::string, JsonFault> cases[] = {
      {"{\"a\":1}"s, JsonFault::none},
      {"{\"a\":1}\0 garbage"s, JsonFault::not_json},
      {"{\"a\":1}\0{\"a\":2"s, JsonFault::not_json},
      {"{\"a\":1}\0"s, JsonFault::not_json},
      {"\0{\"a\":1}"s, JsonFault::not_json},
      {"{\"a\":\0 1}"s, JsonFault::not_json},
      {"[1\0]"s, JsonFault::not_json},
      {"1\0"s, JsonFault::not_json},
      {"{\"a\":\"x\0y\"}"s, JsonFault::not_json},
      {"\0"s, JsonFault::not_json},
      // Too deep is judged first, whatever else is wrong.
      {"\0"s + std::string(300, '['), JsonFault::too_deep},
  };
  for (const auto& [text, fault] : cases) {
    OutsideJson read = read_outside_json(text);
    EXPECT_EQ(read.fault, fault) << text;
    EXPECT_EQ(read.value.is_discarded(), fault != JsonFault::none) << text;
    EXPECT_EQ(is_json_text(text), fault == JsonFault::none) << text;
  }
  // The escape stays allowed: it is a character of the string, not a byte of the text.
  Json escaped = parse_outside_json(R"({"a":"x\u0000y"})");
  ASSERT_TRUE(escaped.is_object());
  EXPECT_EQ(escaped["a"].get<std::string>(), "x\0y"s);
}

TEST(OutsideJson, ValuesKeepTheirKindsAndTheLimitsOfNumbers) {
  Json read = parse_outside_json(
      R"([null,true,-9223372036854775808,18446744073709551615,18446744073709551616,)"
      R"(1e300,3.5e38,"s",[],{}])");
  ASSERT_TRUE(read.is_array());
  EXPECT_EQ(read.dump(), R"([null,true,-9223372036854775808,18446744073709551615,)"
                         R"(1.8446744073709552e+19,1e+300,3.5e+38,"s",[],{}])");
  EXPECT_TRUE(parse_outside_json("1e400").is_discarded());  // past a double: not a number
  EXPECT_FALSE(is_json_text("[1,]"));
  EXPECT_TRUE(is_json_text(std::string(100000, '[') + std::string(100000, ']')));
}

// Members keep their order, a repeated key keeps its first place and takes
// its last value, in narrow objects and in wide ones alike. The wide object
// took about 47 s when every insert looked for its key among the others.
TEST(OutsideJson, WideObjectsKeepOrderAndTheLastOfARepeatedKey) {
  constexpr int kMembers = 256000;
  std::string text = "{";
  for (int i = 0; i < kMembers; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += R"("k3":"late","k200000":"later","inner":{"b":1,"a":2,"b":3}})";

  Json read = parse_outside_json(text);
  ASSERT_TRUE(read.is_object());
  ASSERT_EQ(read.size(), static_cast<std::size_t>(kMembers) + 1);
  auto it = read.begin();
  for (int i = 0; i < kMembers; ++i, ++it) ASSERT_EQ(it.key(), "k" + std::to_string(i));
  EXPECT_EQ(it.key(), "inner");
  EXPECT_EQ(read["k2"], 2);
  EXPECT_EQ(read["k3"], "late");
  EXPECT_EQ(read["k200000"], "later");
  EXPECT_EQ(read["inner"].dump(), R"({"b":3,"a":2})");

  // Around the width at which an object starts its key index.
  for (int width : {15, 16, 17}) {
    std::string object = "{";
    for (int i = 0; i < width; ++i) object += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    object += R"("k0":"first","k14":"mid","k)" + std::to_string(width) + R"(":"new","k15":"edge"})";
    Json narrow = parse_outside_json(object);
    ASSERT_TRUE(narrow.is_object()) << width;
    EXPECT_EQ(narrow.begin().key(), "k0") << width;
    EXPECT_EQ(narrow["k0"], "first") << width;
    EXPECT_EQ(narrow["k14"], "mid") << width;
    EXPECT_EQ(narrow["k15"], "edge") << width;
    EXPECT_EQ(narrow.size(), static_cast<std::size_t>(width) + 1) << width;
  }
}

}  // namespace
}  // namespace quillpad
