#include "platform/voice_engine_espeak.h"

#include <gtest/gtest.h>

#include "tts/speech_commands.h"

namespace quillpad {
namespace {

TEST(EspeakLanguageNumber, GivesEnglishLanguagesTheirWindowsNumbers) {
  const struct {
    const char* code;
    std::optional<std::string> expected;
  } cases[] = {
      {"en-us", "409"},        {"en-us-nyc", "409"},     {"en-gb", "809"},    {"en-gb-x-rp", "809"},
      {"en-GB-scotland", "809"}, {"en-029", "2409"},    {"en-in", "4009"},   {"en", "9"},
      {"en-xx", "9"},          {"en-usa", "9"},          // a region is a whole part of the code
      {"eo", std::nullopt},    {"es-419", std::nullopt}, {"fr-fr", std::nullopt}, {"cmn", std::nullopt},
      {"", std::nullopt},      {"eng", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(espeak_language_number(c.code), c.expected) << c.code;
}

TEST(EspeakWordsPerMinute, TriplesOrThirdsTheNormalSpeedWithinEspeaksRange) {
  EXPECT_EQ(espeak_words_per_minute(0), 175);
  EXPECT_EQ(espeak_words_per_minute(-2), 140);
  EXPECT_EQ(espeak_words_per_minute(3), 243);
  EXPECT_EQ(espeak_words_per_minute(-10), 80);   // a third is below espeak-ng's slowest
  EXPECT_EQ(espeak_words_per_minute(10), 450);   // three times is above its fastest
}

// The real voices of this machine, through the real worker thread.
TEST(EspeakVoices, TheWorkerListsTheInstalledEnglishVoices) {
  const SpeechHandle speech = spawn_speech_worker();
  const Answer answer = tts_list_voices(speech);
  ASSERT_TRUE(answer.ok) << answer.text;
  const Json voices = Json::parse(answer.text);
  ASSERT_TRUE(voices.is_array());
  ASSERT_FALSE(voices.empty());
  bool american = false;
  bool british = false;
  for (const Json& voice : voices) {
    ASSERT_EQ(voice.size(), 3u);
    const std::string lang = voice.at("lang").get<std::string>();
    EXPECT_TRUE(lang.starts_with("en")) << voice.dump();
    EXPECT_FALSE(voice.at("id").get<std::string>().empty());
    EXPECT_FALSE(voice.at("name").get<std::string>().empty());
    american = american || lang == "en-US";
    british = british || lang == "en-GB";
  }
  EXPECT_TRUE(american) << answer.text;
  EXPECT_TRUE(british) << answer.text;

  // Speaking with one of them ends in success (silently, at volume 0).
  const std::string first = voices.front().at("id").get<std::string>();
  const Answer spoken = tts_speak(speech, {"hello", first, 1.0f, 0.0f});
  EXPECT_TRUE(spoken.ok) << spoken.text;
  EXPECT_EQ(spoken.text, "null");
}

}  // namespace
}  // namespace quillpad
