/*
 * Checks the speech commands in two ways. SpeechCommandsTest runs the real worker thread over a
 * FakeVoiceSystem shared with the test; the test seeds it with two English tokens and ends an
 * utterance with finish(). SpeechDeadlineTest keeps the receiving end of a bare channel and plays
 * the worker itself, passing a clock moved back so that a deadline is already due. eventually
 * polls every 2 ms for up to 10 s for effects made on the worker thread, and fake state is read
 * under its mutex because the worker writes it concurrently.
 */
#include "tts/speech_commands.h"

#include <gtest/gtest.h>

#include <thread>

#include "tts/tests/fake_voice_engine.h"

namespace quillpad {
namespace {

using namespace std::chrono_literals;
using testing::english_token;
using testing::fake_engine_factory;
using testing::FakeToken;
using testing::FakeVoiceSystem;

Answer ok_json(std::string text) { return Answer::json(std::move(text)); }

// Both the success flag and the text must match.
void expect_answer(const Answer& actual, const Answer& expected) {
  EXPECT_EQ(actual.ok, expected.ok);
  EXPECT_EQ(actual.text, expected.text);
}

// Polls a condition the worker thread brings about, within a generous bound.
template <class Predicate>
bool eventually(Predicate predicate) {
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < give_up) {
    if (predicate()) return true;
    std::this_thread::sleep_for(2ms);
  }
  return false;
}

// The commands against a running worker over the fake voices.
class SpeechCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The escaped quotes in the second name check the JSON escaping; the language values 409 and
    // 809 come out as en-US and en-GB.
    system->tokens = {english_token("v/zira", "Zira", "409"), english_token("v/hazel", "Hazel \"UK\"", "809")};
  }
  // Each call spawns a new worker with its own engine over the same shared system.
  SpeechHandle start() { return spawn_speech_worker(fake_engine_factory(system), steady_now); }

  int spoken_count() {
    std::lock_guard lock(system->mutex);
    return static_cast<int>(system->spoken.size());
  }

  std::shared_ptr<FakeVoiceSystem> system = std::make_shared<FakeVoiceSystem>();
};

TEST_F(SpeechCommandsTest, EveryCommandSaysTheServiceIsNotRunningWithoutAWorker) {
  auto [sender, receiver] = make_queue<SpeechCommand>();
  { auto gone = std::move(receiver); }  // a worker that has ended
  // A default handle and a handle whose receiver is gone both make every send fail.
  for (const SpeechHandle& speech : {SpeechHandle(), SpeechHandle(sender)}) {
    expect_answer(tts_list_voices(speech), Answer::error("系统语音服务未启动"));
    expect_answer(tts_speak(speech, {"apple", std::nullopt, 1.0f, 1.0f}), Answer::error("系统语音服务未启动"));
    expect_answer(tts_stop(speech), Answer::error("系统语音服务未启动"));
  }
}

TEST_F(SpeechCommandsTest, ListsVoicesAsAJsonArrayInTheWorkersOrder) {
  const SpeechHandle speech = start();
  expect_answer(tts_list_voices(speech),
                ok_json(R"([{"id":"v/zira","name":"Zira","lang":"en-US"},)"
                        R"({"id":"v/hazel","name":"Hazel \"UK\"","lang":"en-GB"}])"));
}

TEST_F(SpeechCommandsTest, PassesTheWorkersMessagesOnAndAnswersAnEmptyListAsIs) {
  // The only token is not kept as English, so the listing is an empty array while a speak fails
  // with the no-English-voice message.
  system->tokens = {FakeToken{"v/de-DE-katja", "Katja", {}}};
  const SpeechHandle speech = start();
  expect_answer(tts_list_voices(speech), ok_json("[]"));
  expect_answer(tts_speak(speech, {"apple", std::nullopt, 1.0f, 1.0f}), Answer::error("系统没有可用的英文语音"));

  // create_ok is read when the second worker's engine is constructed, so only the second worker
  // has no voice.
  system->create_ok = false;
  const SpeechHandle without_voice = start();
  expect_answer(tts_list_voices(without_voice), Answer::error("无法创建系统语音引擎"));
}

TEST_F(SpeechCommandsTest, SpeakAnswersOnceTheUtteranceHasEndedAndNoSoonerThan60Ms) {
  const SpeechHandle speech = start();
  const auto before = std::chrono::steady_clock::now();
  Answer answer = Answer::error("not answered");
  // tts_speak blocks until the utterance ends, so it runs on its own thread; "V/HAZEL" still
  // selects "v/hazel".
  std::thread caller([&] { answer = tts_speak(speech, {"apple", "V/HAZEL", 0.9f, 0.5f}); });
  // finish() must come after the engine took the text, or speak would set speaking again and the
  // call would wait out its 30 s.
  ASSERT_TRUE(eventually([&] { return spoken_count() == 1; }));
  system->finish();
  caller.join();
  expect_answer(answer, Answer::null());
  // The answer cannot come before kSpeechMinimumAge has passed.
  EXPECT_GE(std::chrono::steady_clock::now() - before, 60ms);
  std::lock_guard lock(system->mutex);
  EXPECT_EQ(system->voices_set, std::vector<std::string>{"v/hazel"});
  // 0.9 becomes a rate of -2 and 0.5 a volume of 50.
  EXPECT_EQ(system->rates, std::vector<long>{-2});
  EXPECT_EQ(system->volumes, std::vector<unsigned short>{50});
}

TEST_F(SpeechCommandsTest, AStopSentRightAfterASpeakEndsThatSpeak) {
  const SpeechHandle speech = start();
  auto sent = send_speak(speech, {"apple", std::nullopt, 1.0f, 1.0f});
  ASSERT_TRUE(std::holds_alternative<SpeakCall>(sent));
  // send_speak enqueued on this thread first, so the Stop reaches the worker after the Speak and
  // purges it.
  expect_answer(tts_stop(speech), Answer::null());  // answers at once
  expect_answer(std::get<SpeakCall>(sent).wait(), Answer::null());
  std::lock_guard lock(system->mutex);
  EXPECT_EQ(system->spoken, std::vector<std::string>{"apple"});
  EXPECT_EQ(system->purges, 1);
}

TEST_F(SpeechCommandsTest, ASecondSpeakEndsTheFirst) {
  const SpeechHandle speech = start();
  auto first = send_speak(speech, {"apple", std::nullopt, 1.0f, 1.0f});
  // Waiting until the first text was spoken makes sure the second Speak finds it pending.
  ASSERT_TRUE(eventually([&] { return spoken_count() == 1; }));
  auto second = send_speak(speech, {"banana", std::nullopt, 1.0f, 1.0f});
  expect_answer(std::get<SpeakCall>(first).wait(), Answer::null());
  {
    std::lock_guard lock(system->mutex);
    EXPECT_EQ(system->purges, 1);  // the first was cut off, not left to finish
  }
  ASSERT_TRUE(eventually([&] { return spoken_count() == 2; }));
  // Without a stop, the second would wait for finish() or its 30 s.
  tts_stop(speech);
  expect_answer(std::get<SpeakCall>(second).wait(), Answer::null());
}

// The tests below play the worker themselves on a bare channel, and move the
// commands' clock back so that a deadline falls due now.
class SpeechDeadlineTest : public ::testing::Test {
 protected:
  static SpeechClock clock_moved_back(std::chrono::seconds by) {
    // With the clock this far back, clock() plus the wait equals the real now, so the wait gives
    // up at once.
    return [by] { return std::chrono::steady_clock::now() - by; };
  }

  // The next request on the channel, if one is there.
  std::optional<SpeechCommand> next_request() {
    SpeechCommand command;
    // A 0 ms limit takes a queued request without blocking.
    if (requests.receive(command, 0ms) != QueueReceiver<SpeechCommand>::Result::item) return std::nullopt;
    return command;
  }

  // Members initialize in declaration order, so queue exists before speech copies its sender and
  // requests binds to its receiver.
  std::pair<QueueSender<SpeechCommand>, QueueReceiver<SpeechCommand>> queue = make_queue<SpeechCommand>();
  SpeechHandle speech{queue.first};
  QueueReceiver<SpeechCommand>& requests = queue.second;
};

TEST_F(SpeechDeadlineTest, AListingTimesOutAfter5Seconds) {
  // No one reads the channel, so the listing times out at once and its request stays queued.
  expect_answer(tts_list_voices(speech, clock_moved_back(5s)), Answer::error("系统语音响应超时"));
  auto request = next_request();
  ASSERT_TRUE(request);
  EXPECT_TRUE(std::holds_alternative<SpeechCommand::ListVoices>(request->request));
  EXPECT_FALSE(next_request());  // nothing more is sent after a time-out
}

TEST_F(SpeechDeadlineTest, ASpeakOutlasting30SecondsIsStoppedAndStillSucceeds) {
  // The due deadline makes the speak answer null and send a Stop after its Speak.
  expect_answer(tts_speak(speech, {"apple", std::nullopt, 1.0f, 1.0f}, clock_moved_back(30s)), Answer::null());
  auto speak = next_request();
  auto stop = next_request();
  ASSERT_TRUE(speak && stop);
  EXPECT_TRUE(std::holds_alternative<SpeechCommand::Speak>(speak->request));
  EXPECT_TRUE(std::holds_alternative<SpeechCommand::Stop>(stop->request));
}

// Five seconds back still leaves about 25 s of the 30 s speak wait, so the reply after 100 ms
// arrives in time.
TEST_F(SpeechDeadlineTest, ASpeakIsStillWaitedForAfter5Seconds) {
  auto sent = send_speak(speech, {"apple", std::nullopt, 1.0f, 1.0f});
  auto request = next_request();
  ASSERT_TRUE(request);
  // The worker answers while the command is already waiting.
  std::thread worker([&] {
    std::this_thread::sleep_for(100ms);
    // A message reply becomes an error answer with that text.
    std::get<SpeechCommand::Speak>(request->request).reply.send(std::string("系统语音朗读失败"));
  });
  expect_answer(std::get<SpeakCall>(sent).wait(clock_moved_back(5s)), Answer::error("系统语音朗读失败"));
  worker.join();
  // A reply in time sends no Stop.
  EXPECT_FALSE(next_request());
}

TEST_F(SpeechDeadlineTest, ARequestDroppedUnansweredCountsAsATimeOut) {
  {
    std::thread dropper([&] {
      SpeechCommand command;
      // The command goes out of scope with its reply sender unused, so the waiting side sees the
      // reply closed.
      requests.receive(command, std::nullopt);  // taken and dropped unanswered
    });
    // A dropped listing answers the time-out message without waiting out the 5 s.
    expect_answer(tts_list_voices(speech), Answer::error("系统语音响应超时"));
    dropper.join();
  }
  {
    std::thread dropper([&] {
      SpeechCommand command;
      requests.receive(command, std::nullopt);
    });
    // A dropped speak counts as no reply: the answer is null and a Stop follows.
    expect_answer(tts_speak(speech, {"apple", std::nullopt, 1.0f, 1.0f}), Answer::null());
    dropper.join();
    auto stop = next_request();
    ASSERT_TRUE(stop);
    EXPECT_TRUE(std::holds_alternative<SpeechCommand::Stop>(stop->request));
  }
}

}  // namespace
}  // namespace quillpad
