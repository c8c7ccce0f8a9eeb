/*
 * Tests of JsonScanner. scan() reads one scalar and renders it as kind:value text, so each table
 * row compares plain strings; a second test checks that skip_value() passes whole nested values
 * and refuses malformed ones.
 */
#include "contract/json_scan.h"

#include <gtest/gtest.h>

namespace quillpad {
namespace {

// The scalar read from `text` described as kind:value, or "defect".
std::string scan(std::string_view text) {
  JsonScanner in(text);
  JsonScalar v{JsonScalar::Kind::null};
  std::string buffer;
  // scalar() fills v and decodes a string into buffer; false means the token is not a valid
  // scalar.
  if (!in.scalar(v, buffer)) return "defect";
  in.skip_space();
  // Trailing space is skipped, and anything left over is marked, e.g. "01" reads int 0 and leaves
  // "1" behind.
  std::string rest = in.at_end() ? "" : " +rest";
  switch (v.kind) {
    case JsonScalar::Kind::null: return "null" + rest;
    case JsonScalar::Kind::boolean: return (v.b ? "true" : "false") + rest;
    case JsonScalar::Kind::integer: return "int:" + std::to_string(v.i) + rest;
    case JsonScalar::Kind::unsigned_integer: return "uint:" + std::to_string(v.u) + rest;
    // std::to_string prints a double with six decimals, hence "real:3.000000".
    case JsonScalar::Kind::real: return "real:" + std::to_string(v.d) + rest;
    case JsonScalar::Kind::string: return "str:" + buffer + rest;
    default: return "other";
  }
}

// The written form of a number decides its kind: "3.0" is real though whole, and a value one past
// the i64 maximum becomes uint.
TEST(JsonScanner, Scalars) {
  const std::pair<const char*, const char*> cases[] = {
      // Numbers keep their token's kind.
      {"3", "int:3"}, {"-0", "int:0"}, {"3.0", "real:3.000000"}, {"3e0", "real:3.000000"},
      {"-2.5E+1", "real:-25.000000"}, {"9223372036854775808", "uint:9223372036854775808"},
      {"01", "int:0 +rest"}, {"1.", "defect"}, {".5", "defect"}, {"-", "defect"},
      {"1e400", "defect"},
      // Strings are decoded and must be UTF-8.
      {R"("a\"\\\/\b\f\n\r\t")", "str:a\"\\/\b\f\n\r\t"},
      {R"("\u4e2d\u6587")", "str:中文"}, {R"("\ud83d\ude00")", "str:😀"},
      {R"("\ud83d")", "defect"}, {R"("\ude00")", "defect"}, {R"("\x")", "defect"},
      {"\"tab\there\"", "defect"}, {"\"\xff\"", "defect"}, {"\"open", "defect"},
      // Literals.
      {" true ", "true"}, {"null", "null"}, {"nul", "defect"}, {"True", "defect"},
      {"[1]", "defect"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(scan(text), expected) << text;
}

TEST(JsonScanner, SkipsNestedValues) {
  JsonScanner in(R"( {"a":[1,{"b":null},"x"],"c":{}} , 5)");
  EXPECT_TRUE(in.skip_value());
  EXPECT_TRUE(in.consume(','));
  // The cases are a missing colon, trailing commas, a missing comma and a non-string key; each
  // must fail.
  for (const char* bad : {R"({"a" 1})", R"([1,])", R"({"a":1,})", "[1 2]", "{1:2}"}) {
    JsonScanner broken(bad);
    EXPECT_FALSE(broken.skip_value()) << bad;
  }
}

}  // namespace
}  // namespace quillpad
