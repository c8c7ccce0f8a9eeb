/*
 * Tests a SpeechWorker that runs on the test thread. handle() acts on each request at once, and
 * replies are read without waiting. The worker's FakeVoiceEngine shares a FakeVoiceSystem with the
 * fixture, so a test can flip its success flags and read its counters and recordings after
 * start(). Time comes from the fixture's `now`, which only advance() moves. advance() then calls
 * check_completion, as the worker's loop would after a wake-up, so the 30 ms polling and the 60 ms
 * minimum can be stepped exactly.
 */
#include "tts/speech_worker.h"

#include <gtest/gtest.h>

#include "tts/tests/fake_voice_engine.h"

namespace quillpad {
namespace {

using namespace std::chrono_literals;
using testing::english_token;
using testing::FakeToken;
using testing::FakeVoiceEngine;
using testing::FakeVoiceSystem;

// Drives one worker on the test thread, with a clock that moves only when
// the test says so.
class SpeechWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two English voices by default, Zira first, so Zira is the voice chosen when no id matches.
    system->tokens = {english_token("v/zira", "Zira", "409"), english_token("v/hazel", "Hazel", "809")};
  }

  void start() {
    // The engine shares `system` with the fixture, so flags set after start still reach the
    // running worker, and the clock reads `now` on every call.
    worker = std::make_unique<SpeechWorker>(std::make_unique<FakeVoiceEngine>(system), [this] { return now; });
  }

  ReplyReceiver<VoiceListReply> list() {
    auto [sender, receiver] = make_reply<VoiceListReply>();
    worker->handle({SpeechCommand::ListVoices{std::move(sender)}});
    return std::move(receiver);
  }

  ReplyReceiver<SpeakReply> speak(std::string text, std::optional<std::string> voice_id = std::nullopt,
                                  float rate = 1.0f, float volume = 1.0f) {
    auto [sender, receiver] = make_reply<SpeakReply>();
    worker->handle({SpeechCommand::Speak{std::move(text), std::move(voice_id), rate, volume, std::move(sender)}});
    return std::move(receiver);
  }

  void stop() { worker->handle({SpeechCommand::Stop{}}); }

  // Lets fake time pass and runs the check the loop makes after a wake-up.
  void advance(std::chrono::milliseconds step) {
    now += step;
    worker->check_completion();
  }

  // The reply if one was sent; none while the worker still holds it.
  template <class T>
  static std::optional<T> answered(ReplyReceiver<T>& reply) {
    return reply.wait_until(std::chrono::steady_clock::time_point::min());
  }

  static std::vector<VoiceInfo> voices_of(std::optional<VoiceListReply> reply) {
    EXPECT_TRUE(reply.has_value());
    if (!reply) return {};
    const auto* voices = std::get_if<std::vector<VoiceInfo>>(&*reply);
    EXPECT_NE(voices, nullptr) << std::get<std::string>(*reply);
    return voices ? *voices : std::vector<VoiceInfo>{};
  }

  std::shared_ptr<FakeVoiceSystem> system = std::make_shared<FakeVoiceSystem>();
  std::chrono::steady_clock::time_point now{};
  std::unique_ptr<SpeechWorker> worker;
};

TEST_F(SpeechWorkerTest, AWorkerWithoutAVoiceAnswersItsStartUpErrorToEveryRequest) {
  const struct {
    bool initialize_ok;
    const char* expected;
    int create_calls;
  } cases[] = {
      {false, "无法初始化系统语音组件", 0},  // the voice is not even tried
      {true, "无法创建系统语音引擎", 1},
  };
  for (const auto& c : cases) {
    system = std::make_shared<FakeVoiceSystem>();
    system->tokens = {english_token("v/zira", "Zira")};
    system->initialize_ok = c.initialize_ok;
    system->create_ok = false;
    start();
    auto listing = list();
    auto speaking = speak("apple");
    EXPECT_EQ(std::get<std::string>(*answered(listing)), c.expected);
    EXPECT_EQ(*answered(speaking), SpeakReply(c.expected));
    EXPECT_EQ(system->create_calls, c.create_calls);
    EXPECT_EQ(system->enumerations, 0);
    EXPECT_FALSE(worker->has_pending());
  }
}

TEST_F(SpeechWorkerTest, ListsEnglishVoicesInOrderAndSkipsBadTokens) {
  FakeToken locale_only{"v/moira", "Moira", {{"Locale", "0x1809"}}};
  FakeToken blank_default{"v/en-us-guy", " ", {{"Name", "Guy"}}};
  FakeToken no_names{"v/EN_GB_libby", std::nullopt, {}};
  // "Language" was read, so "Locale" is not; the value is no number and the id names no English.
  FakeToken language_not_a_number{"v/other", "Other", {{"Language", "xyz"}, {"Locale", "409"}}};
  FakeToken chinese{"v/zh-CN-huihui", "Huihui", {}};
  FakeToken unreadable_id{std::nullopt, "Ghost", {{"Language", "409"}}};
  system->tokens = {english_token("v/zira", "Zira", "409"), std::nullopt, locale_only, unreadable_id, blank_default,
                    language_not_a_number, chinese, no_names};
  start();

  // Kept, in token order: Zira by its Language value; Moira by Locale 0x1809, which is en-IE; Guy,
  // because the blank default falls back to Name and the id holds en-us; and libby, which has no
  // names, so its id is its name and gives en-GB. Dropped: the null token, the unreadable id, and
  // the Chinese and "Other" tokens, whose ids hold no en- or en_.
  const std::vector<VoiceInfo> expected{{"v/zira", "Zira", "en-US"},
                                        {"v/moira", "Moira", "en-IE"},
                                        {"v/en-us-guy", "Guy", "en-US"},
                                        {"v/EN_GB_libby", "v/EN_GB_libby", "en-GB"}};
  auto listing = list();
  EXPECT_EQ(voices_of(answered(listing)), expected);
}

// Only a non-empty list is cached. The two empty results enumerate twice, the third listing finds
// Zira and keeps it, and the fourth is served from the cache, so three enumerations are made.
TEST_F(SpeechWorkerTest, KeepsAListWithVoicesButEnumeratesAgainWhileItIsEmpty) {
  system->tokens = {FakeToken{"v/de-DE-katja", "Katja", {}}};
  start();
  auto first = list();
  auto second = list();
  EXPECT_TRUE(voices_of(answered(first)).empty());
  EXPECT_TRUE(voices_of(answered(second)).empty());
  EXPECT_EQ(system->enumerations, 2);

  system->tokens.push_back(english_token("v/zira", "Zira"));
  // A listing whose caller already gave up still fills the cache.
  list();
  system->tokens.clear();  // voices removed later are still served from the cache
  auto kept = list();
  EXPECT_EQ(voices_of(answered(kept)), (std::vector<VoiceInfo>{{"v/zira", "Zira", "en-US"}}));
  EXPECT_EQ(system->enumerations, 3);
}

TEST_F(SpeechWorkerTest, ReportsAnUnreadableVoiceCategoryAndAMissingEnglishVoice) {
  system->enumerate_ok = false;
  start();
  auto listing = list();
  auto speaking = speak("apple");
  EXPECT_EQ(std::get<std::string>(*answered(listing)), "无法读取系统语音");
  EXPECT_EQ(*answered(speaking), SpeakReply("无法读取系统语音"));

  // The failed enumeration was not kept: this speak enumerates again, finds only a French voice
  // and gets the missing-English answer instead.
  system->enumerate_ok = true;
  system->tokens = {FakeToken{"v/fr-FR-julie", "Julie", {}}};
  auto no_english = speak("apple");
  EXPECT_EQ(*answered(no_english), SpeakReply("系统没有可用的英文语音"));
  EXPECT_TRUE(system->spoken.empty());
  EXPECT_FALSE(worker->has_pending());
}

// Only an exact match that ignores ASCII case picks a voice; an unknown id, or one with a trailing
// space, falls back to the first voice.
TEST_F(SpeechWorkerTest, ChoosesTheNamedVoiceIgnoringCaseElseTheFirst) {
  const struct {
    std::optional<std::string> voice_id;
    const char* expected;
  } cases[] = {
      {std::nullopt, "v/zira"},
      {"v/hazel", "v/hazel"},
      {"V/HAZEL", "v/hazel"},
      {"v/unknown", "v/zira"},
      {"v/hazel ", "v/zira"},
  };
  start();
  for (const auto& c : cases) {
    auto reply = speak("apple", c.voice_id);
    // Stopping ends each utterance with success, so every case starts with nothing pending.
    stop();
    EXPECT_EQ(system->voices_set.back(), c.expected) << c.voice_id.value_or("(none)");
    EXPECT_EQ(*answered(reply), SpeakReply());
  }
}

// Rate 0.875 gives (0.875 - 1) × 20 = -2.5, which rounds away from zero to -3. Volume 0.125 gives
// 12.5, which rounds to 13. The reply stays held while the utterance is pending.
TEST_F(SpeechWorkerTest, SetsRateAndVolumeAndSpeaksTheTextUnchanged) {
  start();
  auto reply = speak("<b>ice</b> [[cream]]", std::nullopt, 0.875f, 0.125f);
  EXPECT_EQ(system->rates, std::vector<long>{-3});
  EXPECT_EQ(system->volumes, std::vector<unsigned short>{13});
  EXPECT_EQ(system->spoken, std::vector<std::string>{"<b>ice</b> [[cream]]"});
  EXPECT_TRUE(worker->has_pending());
  EXPECT_FALSE(answered(reply).has_value());
}

// A member pointer fails each step of the shared system in turn, and the step is restored after
// its case. `spoken` stays empty across all four cases.
TEST_F(SpeechWorkerTest, EveryFailedStepAnswersAtOnceAndLeavesNothingPending) {
  const struct {
    bool FakeVoiceSystem::*step;
    const char* expected;
  } cases[] = {
      {&FakeVoiceSystem::set_voice_ok, "无法使用所选系统语音"},
      {&FakeVoiceSystem::set_rate_ok, "无法设置系统语音语速"},
      {&FakeVoiceSystem::set_volume_ok, "无法设置系统语音音量"},
      {&FakeVoiceSystem::speak_ok, "系统语音朗读失败"},
  };
  start();
  for (const auto& c : cases) {
    system.get()->*c.step = false;
    auto reply = speak("apple");
    EXPECT_EQ(*answered(reply), SpeakReply(c.expected));
    EXPECT_FALSE(worker->has_pending());
    EXPECT_EQ(worker->wait_limit(), std::nullopt);
    system.get()->*c.step = true;
  }
  EXPECT_TRUE(system->spoken.empty());
}

// Even when the voice finishes at once, the answer waits until 60 ms after the speak: 30 + 29 = 59
// ms is too soon, and one more millisecond brings the answer.
TEST_F(SpeechWorkerTest, AnswersAFinishedUtteranceNoSoonerThan60Ms) {
  start();
  EXPECT_EQ(worker->wait_limit(), std::nullopt);  // idle: waits without a limit
  auto reply = speak("apple");
  EXPECT_EQ(worker->wait_limit(), 30ms);  // pending: wakes every 30 ms

  system->finish();  // the voice is done at once
  advance(30ms);
  advance(29ms);
  EXPECT_FALSE(answered(reply).has_value());
  advance(1ms);
  EXPECT_EQ(*answered(reply), SpeakReply());
  EXPECT_FALSE(worker->has_pending());
  EXPECT_EQ(worker->wait_limit(), std::nullopt);
}

// An utterance counts as done only when the voice has stopped speaking and has reached this
// utterance's stream; reaching an earlier stream is not enough.
TEST_F(SpeechWorkerTest, WaitsForTheVoiceToReachTheUtterancesStream) {
  start();
  auto reply = speak("apple");
  advance(500ms);
  EXPECT_FALSE(answered(reply).has_value());  // still speaking

  {
    std::lock_guard lock(system->mutex);
    system->speaking = false;
    system->reached = system->stream - 1;  // done, but with an earlier stream
  }
  advance(30ms);
  EXPECT_FALSE(answered(reply).has_value());

  system->finish();
  advance(30ms);
  EXPECT_EQ(*answered(reply), SpeakReply());
}

// A status that cannot be read counts as finished, but the 60 ms minimum still applies.
TEST_F(SpeechWorkerTest, AnUnreadableStatusEndsTheUtteranceAsFinished) {
  start();
  auto reply = speak("apple");
  system->status_ok = false;
  advance(59ms);
  EXPECT_FALSE(answered(reply).has_value());
  advance(1ms);
  EXPECT_EQ(*answered(reply), SpeakReply());
}

// A new speak purges the pending utterance and answers it with success. This happens even when the
// new speak fails on its rate, and that failure gets its own error.
TEST_F(SpeechWorkerTest, ANewSpeakEndsThePendingOneWithSuccessEvenWhenItFails) {
  start();
  auto first = speak("apple");
  auto second = speak("banana");
  EXPECT_EQ(*answered(first), SpeakReply());
  EXPECT_EQ(system->purges, 1);
  EXPECT_FALSE(answered(second).has_value());

  system->set_rate_ok = false;
  auto third = speak("cherry");
  EXPECT_EQ(*answered(second), SpeakReply());
  EXPECT_EQ(*answered(third), SpeakReply("无法设置系统语音语速"));
  EXPECT_EQ(system->purges, 2);
  EXPECT_FALSE(worker->has_pending());
}

// Stop purges only while an utterance is pending; the stops before and after it leave the purge
// count unchanged.
TEST_F(SpeechWorkerTest, StopEndsThePendingUtteranceAndIsANoOpOtherwise) {
  start();
  stop();
  EXPECT_EQ(system->purges, 0);

  auto reply = speak("apple");
  stop();
  EXPECT_EQ(system->purges, 1);
  EXPECT_EQ(*answered(reply), SpeakReply());
  EXPECT_FALSE(worker->has_pending());
  stop();
  EXPECT_EQ(system->purges, 1);
}

// The listing is answered from the two SetUp voices without purging or answering the pending
// utterance.
TEST_F(SpeechWorkerTest, AListingLeavesThePendingUtteranceSpeaking) {
  start();
  auto reply = speak("apple");
  auto listing = list();
  EXPECT_EQ(voices_of(answered(listing)).size(), 2u);
  EXPECT_TRUE(worker->has_pending());
  EXPECT_EQ(system->purges, 0);
  EXPECT_FALSE(answered(reply).has_value());
}

}  // namespace
}  // namespace quillpad
