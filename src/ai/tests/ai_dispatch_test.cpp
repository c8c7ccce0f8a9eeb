// The assistant's network rows of the command table, through the real
// dispatch: arguments are read inside the dispatch, the exchange waits on
// the blocking pool, and cancellation goes through the call's services.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ai/ai_cancel_set.h"
#include "ai/tests/http_fixture.h"
#include "ai/tests/test_channel.h"
#include "contract/command.h"
#include "lib/dispatch.h"

namespace quillpad {
namespace {

using testing::EventLog;
using testing::FixtureRequest;
using testing::HttpFixture;
using Lines = std::vector<std::string>;

// Keeps every task instead of running it, so the test sees what the
// dispatch itself did before any task ran. Every channel marker is `events`.
class HeldTasksHost final : public Host {
 public:
  void spawn(std::function<void()> task) override { tasks.push_back(std::move(task)); }
  void spawn_blocking(std::function<void()> task) override { blocking.push_back(std::move(task)); }
  std::shared_ptr<Channel> channel_from(const Json&) override { return events; }

  std::deque<std::function<void()>> tasks;
  std::deque<std::function<void()>> blocking;
  std::shared_ptr<EventLog> events = std::make_shared<EventLog>();
};

class AiDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The machine's own proxy settings must not reach the loopback server.
    for (const char* name : {"HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"}) unsetenv(name);
    services.ai_cancel = &cancel_set;
  }

  void call(std::string_view name, const std::string& args) {
    ASSERT_TRUE(dispatch_command(
        services, host, name, args, [this, name = std::string(name)](Answer answer) {
          answers.push_back(name + (answer.ok ? " ok " : " err ") + answer.text);
        }));
  }

  AiCancelSet cancel_set;
  Services services;
  HeldTasksHost host;
  Lines answers;
};

TEST_F(AiDispatchTest, ChatReadsItsArgumentsInsideTheDispatchAndWaitsOnTheBlockingPool) {
  call("ai_chat_stream",
       R"({"request":{"requestId":"r1","url":"http://127.0.0.1/","apiKey":"k"}})");
  call("ai_list_models", R"({"request":["http://127.0.0.1/"]})");
  EXPECT_EQ(answers,
            (Lines{"ai_chat_stream err invalid args `request` for command `ai_chat_stream`: "
                   "missing field `body`",
                   "ai_list_models err invalid args `request` for command `ai_list_models`: "
                   "invalid length 1, expected 2 values"}));
  EXPECT_TRUE(host.tasks.empty());
  EXPECT_TRUE(host.blocking.empty());
}

TEST_F(AiDispatchTest, ACancelThroughTheServicesReachesTheStreamOnTheBlockingPool) {
  HttpFixture server([](const FixtureRequest&) {
    return testing::reply(200, "text/event-stream", {"data: x\n"});
  });
  call("ai_chat_stream", R"({"request":{"requestId":"r1","url":")" + server.url("/chat") +
                             R"(","apiKey":"k","body":{}},"onEvent":{"channel":1}})");
  ASSERT_EQ(host.blocking.size(), 1u);
  EXPECT_TRUE(answers.empty());

  call("ai_chat_cancel", R"({"requestId":"r1"})");
  EXPECT_EQ(answers, (Lines{"ai_chat_cancel ok null"}));
  EXPECT_EQ(cancel_set.ids, (std::set<std::string>{"r1"}));

  host.blocking.front()();
  EXPECT_EQ(answers, (Lines{"ai_chat_cancel ok null", "ai_chat_stream ok null"}));
  EXPECT_EQ(host.events->events(),
            (Lines{R"({"kind":"meta","status":200,"streaming":true})", R"({"kind":"cancelled"})"}));
  EXPECT_TRUE(cancel_set.ids.empty());
}

}  // namespace
}  // namespace quillpad
