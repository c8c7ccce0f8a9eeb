// The network commands' own logic: line cutting, error details, and the
// event order against a scripted HTTP client.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <set>
#include <string>

#include "ai/chat_commands.h"
#include "ai/tests/test_channel.h"

namespace quillpad::ai {
namespace {

using platform::HttpOutcome;
using platform::HttpReceiver;
using platform::HttpRequest;
using testing::EventLog;
using Lines = std::vector<std::string>;

// Feeds the pieces in order and collects each whole line the splitter gives; with_rest adds
// whatever unfinished text is left at the end.
Lines cut(const std::vector<std::string>& pieces, bool with_rest = true) {
  LineSplitter splitter;
  Lines out;
  std::string line;
  for (const std::string& piece : pieces) {
    splitter.feed(piece);
    while (splitter.next(line) == LineSplitter::Next::line) out.push_back(line);
  }
  if (with_rest) out.push_back(splitter.rest());
  return out;
}

TEST(LineSplitter, CutsAtLineFeedBytesWhereverThePiecesEnd) {
  // Line feeds end lines, any carriage returns before them are dropped ("\r\r\n" too) and leading
  // blanks stay. The text after the last line feed comes back as the rest.
  const std::string text = "data: 一\r\n\r\n  data: 二\r\r\ntail 三";
  const Lines expected = {"data: 一", "", "  data: 二", "tail 三"};
  EXPECT_EQ(cut({text}), expected);
  // Byte by byte: every multi-byte character arrives split.
  std::vector<std::string> bytes;
  for (char c : text) bytes.emplace_back(1, c);
  EXPECT_EQ(cut(bytes), expected);
  // A stray byte and a character cut off at the end each read as U+FFFD: one for "\xff", two for
  // the leftover "\xe4\xb8".
  EXPECT_EQ(cut({"a\xff", "b\n\xe4\xb8"}), (Lines{"a\uFFFDb", "\uFFFD\uFFFD"}));
}

TEST(LineSplitter, ALineLongerThanTheCapIsRefused) {
  LineSplitter splitter;
  std::string line;
  // Exactly kMaxLineBytes bytes without a line feed are still waiting; one more byte makes the
  // line too long.
  splitter.feed(std::string(kMaxLineBytes, 'x'));
  EXPECT_EQ(splitter.next(line), LineSplitter::Next::none);
  splitter.feed("y");
  EXPECT_EQ(splitter.next(line), LineSplitter::Next::too_long);

  LineSplitter whole;
  // A good line before the overlong one still comes out first.
  whole.feed("ok\n" + std::string(kMaxLineBytes + 1, 'x') + "\n");
  EXPECT_EQ(whole.next(line), LineSplitter::Next::line);
  EXPECT_EQ(whole.next(line), LineSplitter::Next::too_long);
}

TEST(ErrorDetail, PrefersTheServicesMessageThenTheCutBody) {
  std::string chinese;
  for (int i = 0; i < 300; ++i) chinese += "错";
  std::string first_240;
  for (int i = 0; i < 240; ++i) first_240 += "错";
  // The detail is error.message when it is a string, else a string top-level message, else the
  // body itself, and a repeated key takes its last value. JSON messages keep their blanks and may
  // be empty. A raw body is trimmed: a blank one gives a fixed text, and a long one is cut to 240
  // characters, counted in characters rather than bytes.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"error":{"message":"Invalid API key","type":"auth"}})", "Invalid API key"},
      {R"({"error":{"message":""}})", ""},
      {R"({"error":{"message":5},"message":"top"})", "top"},
      {R"({"error":"flat","message":" spaced "})", " spaced "},
      {R"({"error":{"code":1}})", R"({"error":{"code":1}})"},
      {R"(["message"])", R"(["message"])"},
      {"", "接口没有返回错误详情"},
      {" \r\n\u3000", "接口没有返回错误详情"},
      {"  Bad gateway\n", "Bad gateway"},
      {"  " + chinese + "  ", first_240},
      // A raw NUL makes the body no JSON: its text is the detail.
      {std::string(R"({"message":"hidden"})") + '\0' + "tail", std::string(R"({"message":"hidden"})") + '\0' + "tail"},
      // A repeated key: the last value counts.
      {R"({"message":"first","message":"last"})", "last"},
  };
  for (const auto& [body, detail] : cases) EXPECT_EQ(error_detail(body), detail) << body;
}

// A wide body is read in time close to its size; the message is its last member.
TEST(ErrorDetail, FindsTheMessageOfAWideBody) {
  std::string body = "{";
  for (int i = 0; i < 256000; ++i) body += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  body += R"("error":{"message":"overloaded"}})";
  EXPECT_EQ(error_detail(body), "overloaded");
}

TEST(IsEventStream, ReadsTheFirstContentTypeExactly) {
  using H = std::vector<platform::HttpHeader>;
  // Only the first Content-Type header counts, and its name may be in any case. The media type
  // must be exactly lower-case text/event-stream; parameters after ';' and trailing blanks are
  // allowed. A non-ASCII parameter or no header at all gives false.
  EXPECT_TRUE(is_event_stream(H{{"content-type", "text/event-stream; charset=utf-8"}}));
  EXPECT_TRUE(is_event_stream(H{{"X-A", "1"}, {"Content-Type", "text/event-stream\t"}}));
  EXPECT_FALSE(is_event_stream(H{{"Content-Type", "Text/Event-Stream"}}));
  EXPECT_FALSE(is_event_stream(H{{"Content-Type", "text/event-stream; é"}}));
  EXPECT_FALSE(is_event_stream(H{{"Content-Type", "application/json"},
                                  {"Content-Type", "text/event-stream"}}));
  EXPECT_FALSE(is_event_stream(H{}));
}

TEST(ChatCancel, KeepsAtMost33Ids) {
  std::mutex mutex;
  std::set<std::string> ids;
  CancelledRequests cancelled{mutex, ids};
  // 32 distinct ids, and then one repeat that the set stores only once.
  for (int i = 0; i < 32; ++i) ai_chat_cancel(cancelled, "r" + std::to_string(i));
  ai_chat_cancel(cancelled, "r0");  // stored once
  EXPECT_EQ(ids.size(), 32u);
  ai_chat_cancel(cancelled, "r32");  // 32 ids are not yet too many
  EXPECT_EQ(ids.size(), 33u);
  // Once 33 ids are held, the next distinct one empties the set before it goes in, and the call
  // still answers null.
  EXPECT_EQ(ai_chat_cancel(cancelled, "new").text, "null");
  EXPECT_EQ(ids, (std::set<std::string>{"new"}));
}

// A scripted client: `script` plays the server's side against the receiver.
using Script = std::function<HttpOutcome(HttpReceiver&)>;

// Plays the HTTP layer. client() fails with build_error when that is non-empty; otherwise each
// exchange counts itself in `exchanges` and lets the script drive the receiver.
class FakeHttp final : public platform::HttpTransport {
 public:
  explicit FakeHttp(Script script, std::string build_error = {})
      : script_(std::move(script)), build_error_(std::move(build_error)) {}
  std::unique_ptr<platform::HttpClient> client(const platform::HttpTimeouts&,
                                               std::string& error) override {
    if (!build_error_.empty()) {
      error = build_error_;
      return nullptr;
    }
    return std::make_unique<Client>(*this);
  }
  int exchanges = 0;

 private:
  class Client final : public platform::HttpClient {
   public:
    explicit Client(FakeHttp& owner) : owner_(owner) {}
    HttpOutcome exchange(const HttpRequest&, HttpReceiver& receiver) override {
      ++owner_.exchanges;
      return owner_.script_(receiver);
    }

   private:
    FakeHttp& owner_;
  };
  Script script_;
  std::string build_error_;
};

const std::vector<platform::HttpHeader> kStreamHead = {{"Content-Type", "text/event-stream"}};
const std::vector<platform::HttpHeader> kJsonHead = {{"Content-Type", "application/json"}};
constexpr const char* kStreamMeta = R"({"kind":"meta","status":200,"streaming":true})";
constexpr const char* kDone = R"({"kind":"done"})";

std::string chunk(const std::string& text) { return R"({"kind":"chunk","text":")" + text + R"("})"; }
std::string error(const std::string& text) { return R"({"kind":"error","message":")" + text + R"("})"; }

class ChatWithFake : public ::testing::Test {
 protected:
  // Every run uses request id req-1, so ai_chat_cancel with that id reaches it through the shared
  // mutex and id set.
  Answer run(FakeHttp& http, EventLog& events, std::string key = "sk") {
    ChatRequest request{"req-1", "https://api.example.com/v1/chat/completions", std::move(key),
                        Json::object()};
    return ai_chat_stream(request, events, {mutex, ids}, http);
  }
  std::mutex mutex;
  std::set<std::string> ids;
};

TEST_F(ChatWithFake, RefusalsBeforeSendingAnswerTheCommandWithoutEvents) {
  // A client that cannot be built answers the command with an error holding the build message, and
  // no event is sent.
  FakeHttp broken([](HttpReceiver&) { return HttpOutcome{}; }, "out of handles");
  EventLog events;
  Answer answer = run(broken, events);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "网络客户端初始化失败：out of handles");

  // A key that would break the request head never leaves the program.
  FakeHttp http([](HttpReceiver&) { return HttpOutcome{}; });
  // CR LF, a C0 control, a tab between words and U+0085 are each refused, and none of these runs
  // reaches an exchange.
  for (const char* key : {"sk-1\r\nX-Injected: 1", "sk\x01", " sk\tkey ", "s\u0085k"}) {
    answer = run(http, events, key);
    EXPECT_FALSE(answer.ok) << key;
    EXPECT_EQ(answer.text, "API 密钥包含控制字符，请检查后重新填写");
  }
  EXPECT_EQ(http.exchanges, 0);
  EXPECT_TRUE(events.events().empty());
  // Blanks around the key are trimmed first, so they are no control characters.
  EXPECT_TRUE(run(http, events, "\t sk-1 \r\n").ok);
}

TEST_F(ChatWithFake, AReadFailureWhileStreamingDropsTheUnfinishedLine) {
  FakeHttp http([](HttpReceiver& r) {
    EXPECT_TRUE(r.head(200, kStreamHead));
    // The unfinished "data: b" is never sent: after a failed read, only the error and done events
    // follow the complete lines.
    EXPECT_TRUE(r.data("data: a\ndata: b"));
    return HttpOutcome{HttpOutcome::Kind::failed, "Connection reset by peer"};
  });
  EventLog events;
  EXPECT_EQ(run(http, events).text, "null");
  EXPECT_EQ(events.events(), (Lines{kStreamMeta, chunk("data: a"),
                                    error("接收模型输出时中断：Connection reset by peer"), kDone}));
}

TEST_F(ChatWithFake, AnOverlongLineIsAReadFailure) {
  FakeHttp http([](HttpReceiver& r) {
    EXPECT_TRUE(r.head(200, kStreamHead));
    // data() returns false as soon as the line passes the cap, and the overlong line becomes an
    // error event followed by done.
    EXPECT_FALSE(r.data(std::string(kMaxLineBytes + 1, 'x')));
    return HttpOutcome{HttpOutcome::Kind::stopped, ""};
  });
  EventLog events;
  run(http, events);
  EXPECT_EQ(events.events(),
            (Lines{kStreamMeta, error("接收模型输出时中断：a reply line is longer than 8 MiB"), kDone}));
}

TEST_F(ChatWithFake, AnOversizedWholeBodyReadsAsEmpty) {
  FakeHttp http([](HttpReceiver& r) {
    EXPECT_TRUE(r.head(200, kJsonHead));
    // A body of exactly kMaxBodyBytes is taken and one byte more is refused; the whole reply then
    // reaches the channel as an empty chunk.
    EXPECT_TRUE(r.data(std::string(kMaxBodyBytes, ' ')));
    EXPECT_FALSE(r.data("x"));
    return HttpOutcome{HttpOutcome::Kind::stopped, ""};
  });
  EventLog events;
  run(http, events);
  EXPECT_EQ(events.events(),
            (Lines{R"({"kind":"meta","status":200,"streaming":false})", chunk(""), kDone}));
}

TEST_F(ChatWithFake, AGoneChannelStopsTheStreamAtOnce) {
  FakeHttp http([this](HttpReceiver& r) {
    EXPECT_TRUE(r.head(200, kStreamHead));
    ai_chat_cancel({mutex, ids}, "req-1");  // the id still goes when the stream ends
    EXPECT_FALSE(r.data("one\ntwo\nthree\n"));
    return HttpOutcome{HttpOutcome::Kind::stopped, ""};
  });
  // The log takes two events, so the chunk "two" fails as the third attempt and ends the stream.
  // The answer is still null, and the cancelled id is removed when the stream ends.
  EventLog events(/*accept=*/2);
  EXPECT_EQ(run(http, events).text, "null");
  EXPECT_EQ(events.events(), (Lines{kStreamMeta, chunk("one")}));
  EXPECT_EQ(events.attempts(), 3);  // "two" failed; nothing was tried after it
  EXPECT_TRUE(ids.empty());
}

TEST_F(ChatWithFake, ACancelTouchesOnlyStreamedReplies) {
  // A whole reply and a refused status run to their end; the id goes.
  FakeHttp whole([](HttpReceiver& r) {
    EXPECT_TRUE(r.head(200, kJsonHead));
    EXPECT_TRUE(r.waiting());
    EXPECT_TRUE(r.data("{}"));
    return HttpOutcome{};
  });
  // The id is cancelled before the run starts, yet a whole reply still reaches done, and the id is
  // removed afterwards.
  ids.insert("req-1");
  EventLog events;
  run(whole, events);
  EXPECT_EQ(events.events(),
            (Lines{R"({"kind":"meta","status":200,"streaming":false})", chunk("{}"), kDone}));
  EXPECT_TRUE(ids.empty());

  // A streamed reply stops at the first test after the cancellation, also
  // while the service sends nothing.
  FakeHttp stream([this](HttpReceiver& r) {
    EXPECT_TRUE(r.head(200, kStreamHead));
    EXPECT_TRUE(r.data("a\n"));
    // waiting() turns false once the id is cancelled, and the stream ends with a cancelled event
    // instead of done.
    EXPECT_TRUE(r.waiting());
    ai_chat_cancel({mutex, ids}, "req-1");
    EXPECT_FALSE(r.waiting());
    return HttpOutcome{HttpOutcome::Kind::stopped, ""};
  });
  EventLog streamed;
  run(stream, streamed);
  EXPECT_EQ(streamed.events(), (Lines{kStreamMeta, chunk("a"), R"({"kind":"cancelled"})"}));
  EXPECT_TRUE(ids.empty());
}

}  // namespace
}  // namespace quillpad::ai
