/*
 * Table-driven checks of the voice rules that need no engine; each failure prints the input that
 * caused it.
 */
#include "tts/voice_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillpad {
namespace {

// Worked cases: 0.9 gives (0.9 - 1) × 20 = -2. 0.875 gives -2.5, which rounds away from zero to
// -3. 0.52 lies inside the range and gives -9.6, which rounds to -10.
TEST(VoiceRate, MapsTheSpeakingRateOntoTheVoiceScale) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float rate;
    long expected;
  } cases[] = {
      {0.5f, -10}, {0.9f, -2}, {1.0f, 0}, {1.5f, 10},
      // halves round away from zero
      {0.875f, -3}, {1.125f, 3},
      // clamped to 0.5..1.5 first
      {0.52f, -10}, {2.0f, 10}, {0.0f, -10},
      // not finite counts as normal speed
      {std::nanf(""), 0}, {inf, 0}, {-inf, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(voice_rate(c.rate), c.expected) << "rate " << c.rate;
}

// 0.125 × 100 = 12.5, which rounds to 13. Every non-finite input, -inf included, counts as full
// loudness, hence 100.
TEST(VoiceVolume, MapsTheLoudnessOntoTheVoiceScale) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float volume;
    unsigned short expected;
  } cases[] = {
      {0.0f, 0}, {1.0f, 100}, {0.5f, 50}, {0.125f, 13},  // halves round up
      {-1.0f, 0}, {3.0f, 100},                            // clamped to 0..1
      {inf, 100}, {-inf, 100}, {std::nanf(""), 100},     // not finite counts as full
  };
  for (const auto& c : cases) EXPECT_EQ(voice_volume(c.volume), c.expected) << "volume " << c.volume;
}

// The 0x prefix is removed before the plus sign, so "0x+c09" parses while "+0x409" leaves an x
// behind and fails. "100000000" is nine hex digits, one past the 32-bit range. White space is
// trimmed only at the ends, so "4 09" fails.
TEST(ParseLocaleId, ReadsHexadecimalLanguageNumbers) {
  const struct {
    const char* text;
    std::optional<std::uint32_t> expected;
  } cases[] = {
      {"409", 0x409}, {"0x809", 0x809}, {"0XC09", 0xC09}, {"+C09", 0xC09}, {"0x+c09", 0xC09},
      {" \t409\n", 0x409}, {"\xE3\x80\x80" "409", 0x409}, {"FFFFFFFF", 0xFFFFFFFFu}, {"0000409", 0x409},
      // not numbers
      {"409;9", std::nullopt}, {"0x", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt},
      {"-", std::nullopt}, {"-409", std::nullopt}, {"++409", std::nullopt}, {"+0x409", std::nullopt},
      {"100000000", std::nullopt}, {"en-US", std::nullopt}, {"4 09", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_locale_id(c.text), c.expected) << "text \"" << c.text << '"';
}

// "804" parses but is no English region, so it gets plain "en". The value "en-US" fails at its n
// and falls back to the id "voices/plain", which names nothing. Ids are searched for en-us, then
// en-gb, then any en- or en_, so "gmw/en" and "voices/english" stay untagged.
TEST(VoiceLanguage, TagsByLanguageNumberThenBySearchingTheId) {
  const std::optional<std::string> none;
  const struct {
    std::optional<std::string> value;
    const char* id;
    std::optional<std::string> expected;
  } cases[] = {
      // a language number decides, whatever the id says
      {"409", "voices/plain", "en-US"},
      {"0x809", "voices/plain", "en-GB"},
      {"+C09", "voices/plain", "en-AU"},
      {"2409", "voices/plain", "en-029"},
      {"4809", "voices/plain", "en-SG"},
      {"804", "voices/zh-CN", "en"},
      // a value that is no number falls back to the id; the value itself is not searched
      {"409;9", "TTS_EN-US_ZIRA", "en-US"},
      {"0x", "voices/en_GB_hazel", "en-GB"},
      {"en-US", "voices/plain", none},
      // no value: the id alone, in any letter case
      {none, "HKLM\\Voices\\Tokens\\TTS_MS_eN-Us_DAVID", "en-US"},
      {none, "voices/en_us/amy", "en-US"},
      {none, "voices/EN-GB-x-rp", "en-GB"},
      {none, "voices/en-029", "en"},
      {none, "voices/en_IN", "en"},
      {none, "voices/english", none},
      {none, "gmw/en", none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(voice_language(c.value, c.id), c.expected) << "value " << c.value.value_or("(none)") << ", id " << c.id;
  }
}

// Every identifier, including 0 and the non-English 0x0804, gets a tag that starts with en,
// because locale_tag falls back to "en".
TEST(VoiceLanguage, EveryLocaleTagIsEnglish) {
  for (const std::uint32_t id : {0x0409u, 0x0809u, 0x0C09u, 0x1009u, 0x1409u, 0x1809u, 0x1C09u, 0x2009u, 0x2409u,
                                 0x2809u, 0x2C09u, 0x3009u, 0x3409u, 0x4009u, 0x4409u, 0x4809u, 0x0804u, 0u}) {
    EXPECT_TRUE(is_english_tag(locale_tag(id))) << std::hex << id;
  }
  EXPECT_EQ(locale_tag(0x1009), "en-CA");
  EXPECT_EQ(locale_tag(0x3009), "en-ZW");
  EXPECT_TRUE(is_english_tag("EN-us"));
  EXPECT_FALSE(is_english_tag("e"));
  EXPECT_FALSE(is_english_tag("de-DE"));
}

// A blank default value falls through to the Name value even when that value is empty too.
TEST(VoiceName, PrefersTheDefaultValueThenNameThenId) {
  const std::optional<std::string> none;
  EXPECT_EQ(voice_name(" Zira ", "Name value", "id"), " Zira ");  // kept untrimmed
  EXPECT_EQ(voice_name(" \t", "Name value", "id"), "Name value");
  EXPECT_EQ(voice_name("", "", "id"), "");  // the Name value as read, also empty
  EXPECT_EQ(voice_name(none, "Name value", "id"), "Name value");
  EXPECT_EQ(voice_name(none, none, "the/id"), "the/id");
}

// The lengths must agree, and only A to Z fold to a to z; every other byte, including each byte of
// a UTF-8 letter, must be equal.
TEST(SameVoiceId, IgnoresOnlyAsciiLetterCase) {
  EXPECT_TRUE(same_voice_id("gmw/en-US", "GMW/EN-us"));
  EXPECT_FALSE(same_voice_id("gmw/en-US", "gmw/en-US "));
  EXPECT_FALSE(same_voice_id("gmw/en-US", "gmw/en_US"));
  // non-ASCII letters must match exactly
  EXPECT_FALSE(same_voice_id("voix/\xC3\xA9t\xC3\xA9", "voix/\xC3\x89T\xC3\x89"));
  EXPECT_TRUE(same_voice_id("voix/\xC3\xA9t\xC3\xA9", "VOIX/\xC3\xA9t\xC3\xA9"));
}

}  // namespace
}  // namespace quillpad
