#include "platform/bridge_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quillpad {
namespace {

std::string ascii(std::string_view json) {
  std::string out = "prefix:";
  append_ascii_json(out, json);
  return out.substr(7);
}

TEST(AsciiJson, EscapesEveryCharacterOutsideAscii) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      // ASCII passes unchanged, escapes of the writer included.
      {"ascii", R"({"word":"it's","n":[1,2.5,null],"s":"a\"b\\c\n"})",
       R"({"word":"it's","n":[1,2.5,null],"s":"a\"b\\c\n"})"},
      {"empty", "", ""},
      // Two- and three-byte sequences, lower-case hex, four digits.
      {"bmp", "[\"café\",\"笔耕墨语\"]", R"(["caf\u00e9","\u7b14\u8015\u58a8\u8bed"])"},
      {"edges of the basic plane", "\"\u0080\uffff\"", R"("\u0080\uffff")"},
      // Beyond U+FFFF: a surrogate pair.
      {"astral", "\"\U0001F600\U0010FFFF\"", R"("\ud83d\ude00\udbff\udfff")"},
      // Long ASCII runs around a character, across the eight-byte steps.
      {"runs", "\"abcdefghijklmnop中abcdefghijklmnopq\"", "\"abcdefghijklmnop\\u4e2dabcdefghijklmnopq\""},
  };
  // For U+1F600 the pair comes from 0x1F600 - 0x10000 = 0xF600. Its top ten bits, 0x3D, added to
  // 0xD800 give 0xD83D, and its low ten bits, 0x200, added to 0xDC00 give 0xDE00.
  for (const Case& c : cases) EXPECT_EQ(ascii(c.in), c.out) << c.name;
}

TEST(AsciiJson, TurnsIllFormedBytesIntoReplacementCharacters) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"lone continuation byte", "\"a\x80z\"", R"("a\ufffdz")"},
      {"truncated sequence at the end", "\"\xe7\xac", R"("\ufffd\ufffd)"},
      {"truncated sequence before ASCII", "\"\xe7\xac\"", R"("\ufffd\ufffd")"},
      {"overlong form", "\"\xc0\xaf\"", R"("\ufffd\ufffd")"},
      {"encoded surrogate", "\"\xed\xa0\x80\"", R"("\ufffd\ufffd\ufffd")"},
      {"past U+10FFFF", "\"\xf4\x90\x80\x80\"", R"("\ufffd\ufffd\ufffd\ufffd")"},
  };
  // Each byte of an ill-formed sequence becomes its own U+FFFD, even a cut sequence whose bytes
  // begin a valid one: \xe7\xac gives two.
  for (const Case& c : cases) EXPECT_EQ(ascii(c.in), c.out) << c.name;
}

TEST(AsciiJson, TheEscapedTextReadsBackAsTheSameValues) {
  const std::string text =
      R"([{"id":"w_1","word":"naïve","meanings":["天真的","幼稚的 \"引号\""],"notes":"😀 tab\t","weight":3.0,)"
      R"("count":7,"phonetic":null,"enabled":true}])";
  std::string escaped = ascii(text);
  // Every byte must be below 0x80, and both texts must parse to the same ordered JSON, so the
  // escaping changes only the encoding and keeps the values and key order.
  for (unsigned char c : escaped) ASSERT_LT(c, 0x80);
  EXPECT_EQ(nlohmann::ordered_json::parse(escaped), nlohmann::ordered_json::parse(text));
}

// Only an envelope with this start's key and a JSON string for the command
// reaches a command; everything else is refused before any work.
TEST(BridgeEnvelope, ReadsOnlyWellFormedCallsWithTheKey) {
  // The key is twenty characters long, so the cut-short case and the longer case test both sides
  // of an exact match of length and bytes.
  const std::string key = "k3y-of-twenty-chars!";
  struct Case {
    const char* name;
    std::string envelope;
    std::optional<std::string> command;  // nothing: refused
    std::string args;
  };
  // Three hundred nested brackets are well-formed JSON, so only the depth limit can refuse this
  // command name.
  const std::string deep_name = std::string(300, '[') + std::string(300, ']');
  const Case cases[] = {
      {"a call with the key", key + "\n\"list_words\"\n{}", "list_words", "{}"},
      {"arguments keep their text, line breaks included", key + "\n\"insert_word\"\n{\"a\":\n1.0}",
       "insert_word", "{\"a\":\n1.0}"},
      {"an escaped command name", key + "\n\"get_\\u0073ettings\"\n{}", "get_settings", "{}"},
      {"no key", "\n\"list_words\"\n{}", std::nullopt, ""},
      {"the key without the separator", key + "\"list_words\"\n{}", std::nullopt, ""},
      {"another key of the same length", "k3y-of-twenty-chars?\n\"list_words\"\n{}", std::nullopt, ""},
      {"the key cut short", key.substr(0, 19) + "\n\"list_words\"\n{}", std::nullopt, ""},
      {"the key with more after it", key + "x\n\"list_words\"\n{}", std::nullopt, ""},
      {"no arguments line", key + "\n\"list_words\"", std::nullopt, ""},
      {"a command that is not a string", key + "\n42\n{}", std::nullopt, ""},
      {"a command that is not JSON", key + "\nlist_words\n{}", std::nullopt, ""},
      {"a command nested past the depth limit", key + "\n" + deep_name + "\n{}", std::nullopt, ""},
      {"an empty envelope", "", std::nullopt, ""},
      // A raw NUL is no end of the text: the name around it is not JSON.
      {"a NUL after the command name", key + "\n\"list_words\"" + std::string(1, '\0') + "junk\n{}",
       std::nullopt, ""},
      {"a NUL before the command name", key + "\n" + std::string(1, '\0') + "\"list_words\"\n{}",
       std::nullopt, ""},
      {"a NUL inside the command name", key + "\n\"list" + std::string(1, '\0') + "words\"\n{}",
       std::nullopt, ""},
      // The arguments go on whole, NUL included, for the argument reader to refuse.
      {"a NUL in the arguments", key + "\n\"get_settings\"\n{\"a\":1}" + std::string(1, '\0') + "{\"a\":2",
       "get_settings", "{\"a\":1}" + std::string(1, '\0') + "{\"a\":2"},
  };
  for (const Case& c : cases) {
    std::optional<BridgeCall> call = read_bridge_envelope(c.envelope, key);
    ASSERT_EQ(call.has_value(), c.command.has_value()) << c.name;
    if (!call) continue;
    EXPECT_EQ(call->command, *c.command) << c.name;
    EXPECT_EQ(call->args, c.args) << c.name;
  }
}

}  // namespace
}  // namespace quillpad
