// The speech rows of the command table, through the real dispatch, with the
// test standing in for the speech worker on a bare channel.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "contract/command.h"
#include "lib/dispatch.h"
#include "tts/speech_commands.h"
#include "tts/speech_worker.h"

namespace quillpad {
namespace {

using namespace std::chrono_literals;

// Keeps every task instead of running it, so the test sees what the
// dispatch itself did before any task ran.
class HeldTasksHost final : public Host {
 public:
  // Both pools only queue the task, so nothing a dispatch hands off runs until run_all, and tests
  // can inspect or clear `tasks` first.
  void spawn(std::function<void()> task) override { tasks.push_back(std::move(task)); }
  void spawn_blocking(std::function<void()> task) override { tasks.push_back(std::move(task)); }
  std::shared_ptr<Channel> channel_from(const Json&) override { return nullptr; }

  // Runs the held tasks first in, first out until none are left, so a task spawned by a running
  // task is also run before this returns.
  void run_all() {
    while (!tasks.empty()) {
      // The task is moved out before it is popped, so a task that spawns more only appends to the
      // deque.
      auto task = std::move(tasks.front());
      tasks.pop_front();
      task();
    }
  }

  std::deque<std::function<void()>> tasks;
};

class SpeechDispatchTest : public ::testing::Test {
 protected:
  // The handle is built from the queue's sending half, so each request the dispatch sends can be
  // read back by next_request.
  void SetUp() override { use_speech(SpeechHandle(queue.first)); }
  void use_speech(SpeechHandle handle) {
    speech = std::move(handle);
    services.speech = &speech;
  }

  // Dispatches one call; the answer lands in `answers` whenever it comes.
  void call(std::string_view name, std::string_view args) {
    // Each answer is recorded as the command name, then ok or err, then the answer text, for
    // example "tts_stop ok null".
    ASSERT_TRUE(dispatch_command(
        services, host, name, args, [this, name = std::string(name)](Answer answer) {
          answers.push_back(name + (answer.ok ? " ok " : " err ") + answer.text);
        }));
  }

  // Polls with a zero wait so the test never blocks; any result other than an item reads as none.
  std::optional<SpeechCommand> next_request() {
    SpeechCommand command;
    if (queue.second.receive(command, 0ms) != QueueReceiver<SpeechCommand>::Result::item) return std::nullopt;
    return command;
  }

  std::pair<QueueSender<SpeechCommand>, QueueReceiver<SpeechCommand>> queue = make_queue<SpeechCommand>();
  SpeechHandle speech;
  Services services;
  HeldTasksHost host;
  std::vector<std::string> answers;
};

// The speak request goes out during the dispatch and only its wait is handed to the host, so the
// stop sent right after cannot overtake it on the channel.
TEST_F(SpeechDispatchTest, SpeakSendsItsRequestInsideTheDispatchSoAStopAlwaysFollowsIt) {
  call("tts_speak", R"({"text":"apple","voiceId":"gmw/en-US","rate":1,"volume":0.5})");
  call("tts_stop", "{}");
  // No held task has run yet, so the speak's answer is still missing.
  EXPECT_EQ(answers, std::vector<std::string>{"tts_stop ok null"});  // the stop answers at once

  auto speak = next_request();
  auto stop = next_request();
  ASSERT_TRUE(speak && stop);
  auto& request = std::get<SpeechCommand::Speak>(speak->request);
  EXPECT_EQ(request.text, "apple");
  EXPECT_EQ(request.voice_id, std::optional<std::string>("gmw/en-US"));
  EXPECT_EQ(request.rate, 1.0f);
  EXPECT_EQ(request.volume, 0.5f);
  EXPECT_TRUE(std::holds_alternative<SpeechCommand::Stop>(stop->request));

  // A reply of none from the worker becomes the answer "ok null".
  request.reply.send(std::nullopt);  // the worker ends the utterance
  host.run_all();                    // only the wait ran on the blocking pool
  EXPECT_EQ(answers, (std::vector<std::string>{"tts_stop ok null", "tts_speak ok null"}));
}

TEST_F(SpeechDispatchTest, SpeakReadsItsArgumentsBeforeSendingAnything) {
  const struct {
    const char* args;
    std::optional<std::string> voice_id;  // of the request sent; none when the call is rejected
    const char* rejection;
  } cases[] = {
      {R"({"text":"a","rate":0.9,"volume":1})", std::nullopt, nullptr},
      {R"({"text":"a","voiceId":null,"rate":0.9,"volume":1})", std::nullopt, nullptr},
      {R"({"voiceId":"v","rate":0.9,"volume":1})", std::nullopt,
       "invalid args `text` for command `tts_speak`: command tts_speak missing required key text"},
      {R"({"text":"a","voiceId":"v","volume":1})", std::nullopt,
       "invalid args `rate` for command `tts_speak`: command tts_speak missing required key rate"},
  };
  for (const auto& c : cases) {
    answers.clear();
    call("tts_speak", c.args);
    auto request = next_request();
    // A rejected call answers during dispatch, naming the first missing key, and sends nothing; an
    // accepted one sends its request and stays silent until its reply comes.
    if (c.rejection) {
      EXPECT_FALSE(request) << c.args;
      EXPECT_EQ(answers, std::vector<std::string>{std::string("tts_speak err ") + c.rejection});
    } else {
      ASSERT_TRUE(request) << c.args;
      // A voiceId of null reads the same as a missing one: the request carries no voice id.
      EXPECT_EQ(std::get<SpeechCommand::Speak>(request->request).voice_id, c.voice_id) << c.args;
      EXPECT_TRUE(answers.empty());
    }
    // Dropping the held waits of accepted cases keeps them from running or piling up across cases.
    host.tasks.clear();
  }
}

// The listing answers only from its one held task, which waits for the worker's reply, so the test
// plays the worker on another thread while this thread runs that task.
TEST_F(SpeechDispatchTest, ListingWaitsOnTheBlockingPool) {
  call("tts_list_voices", "{}");
  EXPECT_TRUE(answers.empty());
  ASSERT_EQ(host.tasks.size(), 1u);
  std::thread worker([this] {
    SpeechCommand command;
    ASSERT_EQ(queue.second.receive(command, std::nullopt), QueueReceiver<SpeechCommand>::Result::item);
    std::get<SpeechCommand::ListVoices>(command.request)
        .reply.send(std::vector<VoiceInfo>{{"gmw/en-US", "English (America)", "en-US"}});
  });
  host.run_all();
  worker.join();
  EXPECT_EQ(answers, std::vector<std::string>{
                         R"js(tts_list_voices ok [{"id":"gmw/en-US","name":"English (America)","lang":"en-US"}])js"});
}

TEST_F(SpeechDispatchTest, EveryCommandSaysTheServiceIsNotRunningWhenTheWorkerIsGone) {
  // A default handle has no worker behind it.
  use_speech(SpeechHandle());
  call("tts_list_voices", "{}");
  call("tts_speak", R"({"text":"a","rate":1,"volume":1})");
  call("tts_stop", "{}");
  host.run_all();
  // Speak and stop answer during the dispatch, while the listing still answers from its held task,
  // so its answer comes last.
  EXPECT_EQ(answers, (std::vector<std::string>{"tts_speak err 系统语音服务未启动", "tts_stop err 系统语音服务未启动",
                                               "tts_list_voices err 系统语音服务未启动"}));
}

}  // namespace
}  // namespace quillpad
