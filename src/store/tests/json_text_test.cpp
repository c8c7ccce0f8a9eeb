/*
 * Checks the JSON text helpers against exact expected output. It covers string escaping, real
 * number formatting, UTF-8 validation, and Unicode-aware blank detection and trimming. Each case
 * appends into an empty string, or passes a literal, and compares the whole result, so any extra
 * or missing escape or digit shows up.
 */
#include "store/json_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillpad::json_text {
namespace {

TEST(JsonText, StringsEscapeOnlyQuoteBackslashAndControls) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "\"plain\""},
      {"中文 ü", "\"中文 ü\""},  // non-ASCII stays UTF-8
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
      {std::string("a\0b", 3), "\"a\\u0000b\""},
      {"/\x7f", "\"/\x7f\""},  // slash and DEL unescaped
      // Long runs, with the byte to escape early, late and past a block.
      {"0123456789abcdef\"", "\"0123456789abcdef\\\"\""},
      {"\t0123456789abcdef", "\"\\t0123456789abcdef\""},
      {"苹果苹果苹果\\x", "\"苹果苹果苹果\\\\x\""},
      {"abcdefgh\x1f", "\"abcdefgh\\u001f\""},
  };
  for (const auto& c : cases) {
    std::string out;
    append_string(out, c.in);
    EXPECT_EQ(out, c.out);
  }
}

// A whole value gains a fraction, as 3.0 becomes "3.0", so it reads back as a real. 1e15 is
// written "1e+15" while 123456789012345.0 stays in fixed form. Infinity has no JSON form and is
// written null.
TEST(JsonText, RealsAlwaysCarryAPointOrExponentAndRoundTrip) {
  struct Case {
    double in;
    const char* out;
  } cases[] = {
      {3.0, "3.0"},   {0.25, "0.25"},   {-2.0, "-2.0"},  {0.1, "0.1"},
      {1e21, "1e+21"}, {1.5e-7, "1.5e-07"}, {0.0, "0.0"},  {-0.0, "-0.0"},
      {123456789012345.0, "123456789012345.0"}, {1e15, "1e+15"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_real(out, c.in);
    EXPECT_EQ(out, c.out);
  }
  // One third has no short decimal form, so only the round trip through stod is checked, not the
  // digits.
  std::string third;
  append_real(third, 1.0 / 3.0);
  EXPECT_EQ(std::stod(third), 1.0 / 3.0);
}

TEST(JsonText, Utf8ValidationRejectsIllFormedInput) {
  EXPECT_TRUE(is_valid_utf8("abc 中文 😀"));
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_FALSE(is_valid_utf8("\xff"));
  EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));          // overlong
  EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));      // surrogate
  EXPECT_FALSE(is_valid_utf8("\xe4\xb8"));          // cut short
  EXPECT_FALSE(is_valid_utf8("\xf4\x90\x80\x80"));  // past U+10FFFF
}

TEST(JsonText, UnicodeBlank) {
  EXPECT_TRUE(is_unicode_blank(""));
  EXPECT_TRUE(is_unicode_blank(" \t\r\n"));
  EXPECT_TRUE(is_unicode_blank("\u3000\u00a0\u2028"));
  EXPECT_FALSE(is_unicode_blank(" x "));
  EXPECT_FALSE(is_unicode_blank("\u200b"));  // zero-width space is not white space
}

// Only the two ends are trimmed, so the inner space of "sk-中 文" stays. U+200B counts as content at
// either end, as in is_unicode_blank.
TEST(JsonText, TrimWhiteSpaceTakesUnicodeBlanksFromBothEnds) {
  EXPECT_EQ(trim_white_space(""), "");
  EXPECT_EQ(trim_white_space(" \t\r\n"), "");
  EXPECT_EQ(trim_white_space("\u3000 sk-中 文\u00a0\n"), "sk-中 文");
  EXPECT_EQ(trim_white_space("\u200bkey\u200b"), "\u200bkey\u200b");
  EXPECT_EQ(trim_white_space("中"), "中");
}

}  // namespace
}  // namespace quillpad::json_text
