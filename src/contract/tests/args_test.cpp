/*
 * Tests of the Args argument reader, run either through outcome(), which answers "ok" or the
 * rejection text, or on an Args object directly, checking its values and ok(). The cases cover the
 * rejection texts, reading each kind strictly, optional keys, the float range, raw NUL bytes and
 * very wide objects. Across the cases, once one read fails, ok() stays false and the rejection
 * names the key of that first failing read.
 */
#include "contract/args.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "contract/tests/args_outcome.h"

namespace quillpad {
namespace {

// Extra members such as "other" are ignored. Text that is not a JSON object, whether it fails to
// parse or is an array, is refused at the first key read with the bytes-payload message, so the
// rejection names `key`.
TEST(Args, RejectionTexts) {
  struct Case {
    const char* arguments;
    std::string expected;
  };
  // The order of the reads decides which key a rejection names: in the row where both value and
  // now are wrong, value is read first and is the one reported.
  auto set_setting = [](Args& a) {
    a.text("key");
    a.text("value");
    a.integer("now");
  };
  const Case cases[] = {
      {R"({"key":"k","value":"v","now":12})", "ok"},
      {R"({"key":"k","value":"v","now":12,"other":[1]})", "ok"},
      {R"({"key":"k","value":"v"})",
       "invalid args `now` for command `set_setting`: command set_setting missing required key now"},
      {R"({"key":"k","value":"v","now":"12"})",
       "invalid args `now` for command `set_setting`: invalid type: string \"12\", expected an "
       "integer"},
      {R"({"key":"k","value":"v","now":12.0})",
       "invalid args `now` for command `set_setting`: invalid type: floating point `12.0`, "
       "expected an integer"},
      {R"({"key":"k","value":1,"now":null})",  // the first failure wins
       "invalid args `value` for command `set_setting`: invalid type: integer `1`, expected a "
       "string"},
      {R"({"key":"k","value":"v","now":null})",
       "invalid args `now` for command `set_setting`: invalid type: null, expected an integer"},
      {"not json",
       "invalid args `key` for command `set_setting`: command set_setting expected a value for key "
       "key but the IPC call used a bytes payload"},
      {"[1, 2]",
       "invalid args `key` for command `set_setting`: command set_setting expected a value for key "
       "key but the IPC call used a bytes payload"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome("set_setting", c.arguments, set_setting), c.expected) << c.arguments;
  }
}

// There is no coercion between kinds: 0 is not a boolean, and a lone string is not a sequence. A
// wrong element inside a sequence is reported against the element's type ("expected a string"),
// not the sequence's.
TEST(Args, KindsReadStrictly) {
  auto texts = [](Args& a) { a.texts("ids"); };
  auto boolean = [](Args& a) { a.boolean("enabled"); };
  EXPECT_EQ(outcome("x", R"({"ids":["a","b"]})", texts), "ok");
  EXPECT_EQ(outcome("x", R"({"ids":[]})", texts), "ok");
  EXPECT_EQ(outcome("x", R"({"ids":["a",1]})", texts),
            "invalid args `ids` for command `x`: invalid type: integer `1`, expected a string");
  EXPECT_EQ(outcome("x", R"({"ids":"a"})", texts),
            "invalid args `ids` for command `x`: invalid type: string \"a\", expected a sequence "
            "of strings");
  EXPECT_EQ(outcome("x", R"({"enabled":false})", boolean), "ok");
  EXPECT_EQ(outcome("x", R"({"enabled":0})", boolean),
            "invalid args `enabled` for command `x`: invalid type: integer `0`, expected a boolean");
  EXPECT_EQ(outcome("x", R"({"enabled":{}})", boolean),
            "invalid args `enabled` for command `x`: invalid type: map, expected a boolean");

  // An integer token is accepted for a float, and 0.9 must come back equal to the float literal
  // 0.9f, so the value is rounded to float.
  Args floats("tts_speak", R"({"rate":1,"volume":0.9})");
  EXPECT_EQ(floats.f32("rate"), 1.0f);
  EXPECT_EQ(floats.f32("volume"), 0.9f);
  EXPECT_TRUE(floats.ok());

  // The lowest i64 value reads as an integer without overflow.
  Args big("x", R"({"now":-9223372036854775808})");
  EXPECT_EQ(big.integer("now"), INT64_MIN);
  EXPECT_TRUE(big.ok());
}

// Under an optional key, a missing key and a null both give nullopt and leave ok() true.
TEST(Args, OnlyOptionalKeysMayBeMissingOrNull) {
  Args absent("set_words_group", "{}");
  EXPECT_EQ(absent.opt_text("groupId"), std::nullopt);
  EXPECT_EQ(absent.opt_integer("since"), std::nullopt);
  EXPECT_TRUE(absent.ok());

  Args null("set_words_group", R"({"groupId":null,"since":null})");
  EXPECT_EQ(null.opt_text("groupId"), std::nullopt);
  EXPECT_EQ(null.opt_integer("since"), std::nullopt);
  EXPECT_TRUE(null.ok());

  Args given("set_words_group", R"({"groupId":"g_1","since":5})");
  EXPECT_EQ(given.opt_text("groupId"), "g_1");
  EXPECT_EQ(given.opt_integer("since"), 5);

  // A wrong kind under an optional key still fails, and the expected name adds "or null".
  EXPECT_EQ(outcome("list_review_logs", R"({"since":"5"})", [](Args& a) { a.opt_integer("since"); }),
            "invalid args `since` for command `list_review_logs`: invalid type: string \"5\", "
            "expected an integer or null");
  // An empty argument text is an empty object.
  EXPECT_EQ(outcome("x", "", [](Args& a) { a.opt_text("groupId"); }), "ok");
}

// A float argument takes any number that rounds to a finite float; past
// that it is refused with the type message, never read as infinity.
TEST(Args, FloatsStayWithinFloatRange) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  struct Case {
    const char* rate;
    std::optional<float> read;  // nothing: refused
  };
  // The rows near the largest float check where rounding stops at a finite value. A number too
  // small for a float becomes zero and is accepted. The largest unsigned 64-bit integer is read as
  // an unsigned token and converted to float.
  const Case cases[] = {
      {"3.4028234663852886e38", kLargest},
      {"3.4028235e38", kLargest},  // the largest float's shortest form
      {"-3.4028235e38", -kLargest},
      {"3.4028235677973366e38", std::nullopt},  // halfway to the next power: rounds away
      {"3.4028236e38", std::nullopt},
      {"-3.4028236e38", std::nullopt},
      {"3.5e38", std::nullopt},
      {"1e300", std::nullopt},
      {"-1e300", std::nullopt},
      {"1e-300", 0.0f},  // too small rounds to zero, as any float does
      {"340282346638528859811704183484516925440", kLargest},
      {"18446744073709551615", 18446744073709551615.0f},
  };
  for (const Case& c : cases) {
    Args args("tts_speak", std::string(R"({"rate":)") + c.rate + "}");
    float read = args.f32("rate");
    // ASSERT ends the loop at the first case whose acceptance differs; the value read is compared
    // only for accepted cases.
    ASSERT_EQ(args.ok(), c.read.has_value()) << c.rate;
    if (c.read) {
      EXPECT_EQ(read, *c.read) << c.rate;
    }
  }
  // An out-of-range float is refused with the type message, and the number is quoted in the
  // shortest double form, here 1e+300.
  EXPECT_EQ(outcome("tts_speak", R"({"rate":1e300})", [](Args& a) { a.f32("rate"); }),
            "invalid args `rate` for command `tts_speak`: invalid type: floating point `1e+300`, "
            "expected a number");
  // volume is a valid float, but the rejection stays the one for rate, the read that failed first.
  EXPECT_EQ(outcome("tts_speak", R"({"rate":-3.5e38,"volume":1})",
                    [](Args& a) {
                      a.f32("rate");
                      a.f32("volume");
                    }),
            "invalid args `rate` for command `tts_speak`: invalid type: floating point `-3.5e+38`, "
            "expected a number");
}

TEST(Args, ARawNulMakesTheTextNoJson) {
  using namespace std::string_literals;
  const std::string bytes_payload =
      "invalid args `a` for command `x`: command x expected a value for key a but the IPC call "
      "used a bytes payload";
  const std::string cases[] = {
      "{\"a\":1}\0{\"a\":2"s,
      "{\"a\":1}\0 garbage"s,
      "{\"a\":1}\0"s,
      "\0"s,
      "{\"a\":\0 1}"s,
  };
  for (const std::string& text : cases) {
    EXPECT_EQ(outcome("x", text, [](Args& a) { a.integer("a"); }), bytes_payload) << text;
  }
  Args escaped("x", R"({"a":"x\u0000y"})");
  EXPECT_EQ(escaped.text("a"), "x\0y"s);
  EXPECT_TRUE(escaped.ok());
}

// Wide argument objects read in time close to their size; the key read is
// the last member, and a repeated key's last value counts.
TEST(Args, AWideObjectIsReadWhole) {
  std::string text = "{";
  // 256000 members, each with an array value, come before the keys that are read; "key" appears
  // twice so that the last value wins.
  for (int i = 0; i < 256000; ++i) text += "\"m" + std::to_string(i) + "\":[" + std::to_string(i) + "],";
  text += R"("key":"first","value":"v","key":"last"})";
  Args args("set_setting", text);
  EXPECT_EQ(args.text("key"), "last");
  EXPECT_EQ(args.text("value"), "v");
  EXPECT_TRUE(args.ok());
}

}  // namespace
}  // namespace quillpad
