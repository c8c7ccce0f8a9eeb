// The network commands over the real HTTP client, against a loopback server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <mutex>
#include <set>
#include <string>

#include "ai/chat_commands.h"
#include "ai/tests/http_fixture.h"
#include "ai/tests/test_channel.h"
#include "contract/json_parse.h"

namespace quillpad::ai {
namespace {

using testing::EventLog;
using testing::FixtureReply;
using testing::FixtureRequest;
using testing::HttpFixture;
using testing::reply;
using Lines = std::vector<std::string>;

constexpr const char* kStreamMeta = R"({"kind":"meta","status":200,"streaming":true})";
constexpr const char* kWholeMeta = R"({"kind":"meta","status":200,"streaming":false})";
constexpr const char* kDone = R"({"kind":"done"})";
constexpr const char* kCancelled = R"({"kind":"cancelled"})";

std::string chunk(const std::string& text) { return R"({"kind":"chunk","text":)" + Json(text).dump() + "}"; }
std::string error(const std::string& text) { return R"({"kind":"error","message":)" + Json(text).dump() + "}"; }

class ChatOverHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    // The machine's own proxy settings must not reach the loopback server.
    for (const char* name : {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY",
                             "all_proxy", "NO_PROXY", "no_proxy"}) {
      unsetenv(name);
    }
  }
  void TearDown() override { SetUp(); }

  Answer chat(const std::string& url, EventLog& events, std::string key = "sk-test",
              Json body = Json::object()) {
    ChatRequest request{"req-1", url, std::move(key), std::move(body)};
    return ai_chat_stream(request, events, {mutex, ids}, platform::curl_transport());
  }
  Answer models(const std::string& url, std::string key = "sk-test") {
    return ai_list_models({url, std::move(key)}, platform::curl_transport());
  }

  std::mutex mutex;
  std::set<std::string> ids;
};

TEST_F(ChatOverHttp, RefusedAddressesSendNothing) {
  HttpFixture server([](const FixtureRequest&) { return reply(200, "application/json", {"{}"}); });
  EventLog events;
  Answer answer = chat("ftp://127.0.0.1:" + std::to_string(server.port()) + "/x", events);
  EXPECT_EQ(answer.text, "接口地址必须以 http:// 或 https:// 开头");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(models("not an address").text, "接口地址格式不正确");
  EXPECT_TRUE(events.events().empty());
  EXPECT_TRUE(server.requests().empty());

  // The scheme in capitals is the same scheme.
  std::string upper = server.url("/v1/chat");
  upper.replace(0, 4, "HTTP");
  EXPECT_EQ(chat(upper, events).text, "null");
  EXPECT_EQ(events.events(), (Lines{kWholeMeta, chunk("{}"), kDone}));
}

// {"error": [[...]], "message": "m"}, `levels` deep in all.
std::string nested_error(size_t levels) {
  return R"({"error":)" + std::string(levels - 1, '[') + std::string(levels - 1, ']') +
         R"(,"message":"m"})";
}

TEST_F(ChatOverHttp, RefusedStatusesGiveErrorAndDoneWithoutMeta) {
  const std::string long_text(1000, 'z');
  const std::string too_deep = nested_error(60000);
  struct Case {
    int status;
    std::string content_type;
    std::string body;
    std::string message;
  };
  const Case cases[] = {
      {401, "application/json", R"({"error":{"message":"Incorrect API key provided","code":401}})",
       "模型接口返回 401：Incorrect API key provided"},
      {500, "", "", "模型接口返回 500：接口没有返回错误详情"},
      {502, "text/plain", long_text, "模型接口返回 502：" + long_text.substr(0, 240)},
      // A refused event stream is still a refusal.
      {429, "text/event-stream", "data: slow down\n", "模型接口返回 429：data: slow down"},
      // A body nested past the depth limit is not read as JSON: its text is the detail.
      {500, "application/json", nested_error(kMaxJsonDepth), "模型接口返回 500：m"},
      {500, "application/json", too_deep, "模型接口返回 500：" + too_deep.substr(0, 240)},
  };
  for (const Case& c : cases) {
    HttpFixture server([&](const FixtureRequest&) { return reply(c.status, c.content_type, {c.body}); });
    EventLog events;
    EXPECT_EQ(chat(server.url("/v1/chat/completions"), events).text, "null");
    EXPECT_EQ(events.events(), (Lines{error(c.message), kDone})) << c.status;
  }
}

TEST_F(ChatOverHttp, StreamedLinesArriveWholeAndInOrder) {
  HttpFixture server([](const FixtureRequest&) {
    // Two event lines ended by CR LF with an empty line between them, the
    // last without its line feed, and "中" (E4 B8 AD) split across writes.
    return reply(200, "text/event-stream; charset=utf-8",
                 {"data: {\"a\":1}\r\n\r\ndata: \xE4\xB8", "\xAD\xE6\x96\x87 end"});
  });
  EventLog events;
  EXPECT_EQ(chat(server.url("/v1/chat/completions"), events).text, "null");
  EXPECT_EQ(events.events(),
            (Lines{kStreamMeta, chunk("data: {\"a\":1}"), chunk("data: 中文 end"), kDone}));
}

TEST_F(ChatOverHttp, AWholeReplyIsOneChunk) {
  const std::string body = R"({"choices":[{"message":{"content":"你好"}}]})";
  HttpFixture server([&](const FixtureRequest&) {
    return reply(200, "application/json", {body.substr(0, 10), body.substr(10)});
  });
  EventLog events;
  chat(server.url("/v1/chat/completions"), events);
  EXPECT_EQ(events.events(), (Lines{kWholeMeta, chunk(body), kDone}));

  HttpFixture empty([](const FixtureRequest&) { return reply(200, "application/json", {}); });
  EventLog none;
  chat(empty.url("/"), none);
  EXPECT_EQ(none.events(), (Lines{kWholeMeta, chunk(""), kDone}));
}

TEST_F(ChatOverHttp, ACancelBeforeTheFirstPieceGivesMetaThenCancelled) {
  HttpFixture server([](const FixtureRequest&) {
    FixtureReply out = reply(200, "text/event-stream", {"data: never read\n"});
    return out;
  });
  ids.insert("req-1");  // cancelled while the request was still connecting
  EventLog events;
  chat(server.url("/v1/chat/completions"), events);
  EXPECT_EQ(events.events(), (Lines{kStreamMeta, kCancelled}));
  EXPECT_TRUE(ids.empty());
}

TEST_F(ChatOverHttp, ACancelIsNoticedWhileTheServiceSendsNothing) {
  HttpFixture server([](const FixtureRequest&) {
    FixtureReply out = reply(200, "text/event-stream", {"data: first\n"});
    out.hold_open = true;  // then silence for up to 20 s
    return out;
  });
  EventLog events;
  auto done = std::async(std::launch::async,
                         [&] { return chat(server.url("/v1/chat/completions"), events); });
  ASSERT_TRUE(events.wait_for(2));
  ai_chat_cancel({mutex, ids}, "req-1");
  // The stream ends on its own, long before the server would let go.
  ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(done.get().text, "null");
  EXPECT_EQ(events.events(), (Lines{kStreamMeta, chunk("data: first"), kCancelled}));
  EXPECT_TRUE(ids.empty());
}

TEST_F(ChatOverHttp, SendsTheBodyAndTheTrimmedKey) {
  HttpFixture server([](const FixtureRequest&) { return reply(200, "application/json", {"{}"}); });
  EventLog events;
  const Json body = Json::parse(R"({"model":"m","temperature":0.7,"n":1,"messages":[{"content":"中"}]})");
  chat(server.url("/v1/chat/completions"), events, "  sk-abc \n", body);
  chat(server.url("/v1/chat/completions"), events, " \t ");
  models(server.url("/v1/models"), "\u3000sk-xyz");
  models(server.url("/v1/models"), "");

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/v1/chat/completions");
  EXPECT_EQ(requests[0].header("Accept"), "text/event-stream");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer sk-abc");
  EXPECT_EQ(requests[0].body, body.dump());
  EXPECT_EQ(requests[1].header("Authorization"), std::nullopt);
  EXPECT_EQ(requests[2].method, "GET");
  EXPECT_EQ(requests[2].header("Accept"), "application/json");
  EXPECT_EQ(requests[2].header("Authorization"), "Bearer sk-xyz");
  EXPECT_EQ(requests[2].body, "");
  EXPECT_EQ(requests[3].header("Authorization"), std::nullopt);
}

TEST_F(ChatOverHttp, SendsTheAddressAsTheCheckReadIt) {
  HttpFixture server([](const FixtureRequest&) { return reply(200, "application/json", {"{}"}); });
  const std::string port = std::to_string(server.port());
  const auto with_port = [&](std::string text) { return text.replace(text.find("PORT"), 4, port); };
  const std::pair<const char*, const char*> cases[] = {
      {" http://127.0.0.1:PORT/v1 ", "/v1"},
      {"\thttp://127.0.0.1:PORT/v\t1\n", "/v1"},
      {"http://127.0.0.1:PORT/my path", "/my%20path"},
      {"http:\\\\127.0.0.1:PORT\\v1\\models", "/v1/models"},
      {"HTTP:127.0.0.1:PORT", "/"},
      {"http://127.1:PORT/v1/中文?q=a b", "/v1/%E4%B8%AD%E6%96%87?q=a%20b"},
      {"http://0x7f.0.0.1:PORT/a/./b/../{models}#top", "/a/%7Bmodels%7D"},
  };
  for (const auto& [url, target] : cases) {
    EventLog events;
    EXPECT_EQ(chat(with_port(url), events).text, "null") << url;
    EXPECT_EQ(events.events(), (Lines{kWholeMeta, chunk("{}"), kDone})) << url;
    EXPECT_EQ(models(with_port(url)).text, R"({"status":200,"body":"{}"})") << url;
  }

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2 * std::size(cases));
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const auto& [url, target] = cases[i / 2];
    EXPECT_EQ(requests[i].method, i % 2 == 0 ? "POST" : "GET") << url;
    EXPECT_EQ(requests[i].target, target) << url;
  }
  // The host in the head is the one the check wrote out.
  EXPECT_EQ(requests[10].header("Host"), "127.0.0.1:" + port);
  EXPECT_EQ(requests[12].header("Host"), "127.0.0.1:" + port);
}

TEST_F(ChatOverHttp, TheModelListAnswersStatusAndBodyWhateverTheStatus) {
  HttpFixture server([](const FixtureRequest& request) {
    if (request.target == "/v1/models") return reply(200, "application/json", {R"({"data":[]})"});
    return reply(404, "text/plain", {"no such route"});
  });
  EXPECT_EQ(models(server.url("/v1/models")).text, R"({"status":200,"body":"{\"data\":[]}"})");
  Answer missing = models(server.url("/v2/models"));
  EXPECT_TRUE(missing.ok);
  EXPECT_EQ(missing.text, R"({"status":404,"body":"no such route"})");
}

TEST_F(ChatOverHttp, RedirectsAreNotFollowed) {
  HttpFixture server([](const FixtureRequest& request) {
    if (request.target != "/start") return reply(200, "application/json", {"followed"});
    FixtureReply out = reply(302, "text/plain", {"moved"});
    out.head += "\r\nLocation: /elsewhere";
    return out;
  });
  EventLog events;
  chat(server.url("/start"), events);
  EXPECT_EQ(events.events(), (Lines{error("模型接口返回 302：moved"), kDone}));
  EXPECT_EQ(models(server.url("/start")).text, R"({"status":302,"body":"moved"})");
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[1].target, "/start");
}

TEST_F(ChatOverHttp, NoConnectionIsAnErrorEventOrTheModelListsMessage) {
  const std::string url = "http://127.0.0.1:" + std::to_string(testing::closed_port()) + "/v1";
  const std::string tail = "。请检查网络、接口地址或代理设置。";
  ids.insert("req-1");
  EventLog events;
  EXPECT_EQ(chat(url, events).text, "null");
  auto got = events.events();
  ASSERT_EQ(got.size(), 2u);
  const std::string message = Json::parse(got[0])["message"];
  EXPECT_TRUE(message.starts_with("无法连接模型接口：") && message.ends_with(tail)) << message;
  EXPECT_EQ(got[1], kDone);
  EXPECT_TRUE(ids.empty());

  Answer answer = models(url);
  EXPECT_FALSE(answer.ok);
  EXPECT_TRUE(answer.text.starts_with("无法连接模型接口：") && answer.text.ends_with(tail));
}

TEST_F(ChatOverHttp, UpperCaseProxyVariablesAreHonoured) {
  HttpFixture proxy([](const FixtureRequest&) { return reply(200, "application/json", {"via proxy"}); });
  setenv("HTTP_PROXY", ("http://127.0.0.1:" + std::to_string(proxy.port())).c_str(), 1);
  EXPECT_EQ(models("http://models.quillpad.invalid/v1/models").text,
            R"({"status":200,"body":"via proxy"})");
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].target, "http://models.quillpad.invalid/v1/models");

  // NO_PROXY sends the loopback server's requests around a dead proxy.
  HttpFixture direct([](const FixtureRequest&) { return reply(200, "application/json", {"direct"}); });
  setenv("HTTP_PROXY", ("http://127.0.0.1:" + std::to_string(testing::closed_port())).c_str(), 1);
  setenv("NO_PROXY", "localhost,127.0.0.1", 1);
  EXPECT_EQ(models(direct.url("/v1/models")).text, R"({"status":200,"body":"direct"})");
  unsetenv("NO_PROXY");
  EXPECT_FALSE(models(direct.url("/v1/models")).ok);
  EXPECT_EQ(direct.requests().size(), 1u);
}

}  // namespace
}  // namespace quillpad::ai
