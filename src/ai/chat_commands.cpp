/*
 * Sends one chat request and streams the reply back as events, keeps a shared set of cancelled
 * request ids, and fetches the model list. Both commands first check the address and the trimmed
 * key, then build a client and run one exchange with a receiver. The transport calls head, data
 * and waiting on that receiver; returning false stops the exchange. ChatReceiver tracks the
 * reply's mode. When the reply is an event stream, it feeds the pieces through a LineSplitter and
 * sends each non-empty line as a chunk. finish then sends the closing events. Failures of a
 * started chat reach the page as events, not as the answer.
 */
#include "ai/chat_commands.h"

#include <chrono>
#include <memory>

#include "contract/json_parse.h"
#include "contract/json_text.h"

namespace quillpad::ai {

namespace {

using namespace std::chrono_literals;

constexpr const char* kNoDetail = "接口没有返回错误详情";
constexpr const char* kKeyHasControl = "API 密钥包含控制字符，请检查后重新填写";
constexpr const char* kLineTooLong = "a reply line is longer than 8 MiB";
// The most characters of a raw body shown after a refused status; error_detail counts characters,
// not bytes.
constexpr std::size_t kDetailChars = 240;

std::string client_failed(const std::string& error) { return "网络客户端初始化失败：" + error; }
std::string no_connection(const std::string& error) {
  return "无法连接模型接口：" + error + "。请检查网络、接口地址或代理设置。";
}
std::string refused_status(int status, const std::string& detail) {
  return "模型接口返回 " + std::to_string(status) + "：" + detail;
}
std::string read_interrupted(const std::string& error) { return "接收模型输出时中断：" + error; }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// The C0 and C1 control characters and DEL; a key holding one would break
// the request head.
bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    // C1 controls U+0080 to U+009F are encoded in UTF-8 as 0xC2 followed by 0x80 to 0x9F. For
    // example, U+0085 is C2 85.
    if (byte == 0xC2 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

// Removes any run of trailing CR and LF bytes. For example, "data: x\r\n" becomes "data: x".
std::string strip_line_end(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return text;
}

// The bearer key, when the trimmed key is not blank. The value is never
// logged: nothing of these commands' requests or replies is.
void add_authorization(std::vector<platform::HttpHeader>& headers, std::string_view key) {
  if (!key.empty()) headers.push_back({"Authorization", "Bearer " + std::string(key)});
}

// The checks before anything is sent: the address, then the key. Answers
// the refusal, or nothing.
std::optional<std::string> refuse_before_sending(const CheckedAddress& address, std::string_view key) {
  // The address is checked first, so a refused address is reported even when the key also holds a
  // control character.
  if (address.refusal) return address.refusal;
  if (has_control_character(key)) return kKeyHasControl;
  return std::nullopt;
}

// --- Events ---

std::string meta_event(int status, bool streaming) {
  // For example, status 200 on a stream gives {"kind":"meta","status":200,"streaming":true}.
  std::string out = R"({"kind":"meta","status":)";
  json_text::append_int(out, status);
  out += R"(,"streaming":)";
  json_text::append_bool(out, streaming);
  return out + "}";
}

// kind and key are written without escaping; only text goes through append_string. Callers pass
// fixed literals for the first two.
std::string text_event(std::string_view kind, std::string_view key, std::string_view text) {
  std::string out = R"({"kind":")";
  out += kind;
  out += R"(",")";
  out += key;
  out += R"(":)";
  json_text::append_string(out, text);
  return out + "}";
}

std::string chunk_event(std::string_view text) { return text_event("chunk", "text", text); }
std::string error_event(std::string_view message) { return text_event("error", "message", message); }
constexpr const char* kDoneEvent = R"({"kind":"done"})";
constexpr const char* kCancelledEvent = R"({"kind":"cancelled"})";

// Writes one event to the channel; answers true when the send failed.
bool send_ai_stream_event(const std::string& event, Channel& channel) {
  return !channel.send(event);
}

// A whole body, kept up to kMaxBodyBytes; more is a read failure.
class BodyReader {
 public:
  bool add(std::string_view piece) {
    // For example, a body holding 31 MiB that receives a 2 MiB piece fails. Returning false stops
    // the exchange, and failed_ stays set, so text() stays empty whatever comes later.
    if (body_.size() + piece.size() > kMaxBodyBytes) {
      failed_ = true;
      body_.clear();
      return false;
    }
    body_.append(piece);
    return true;
  }
  // The body as text; empty after a read failure (`failed` names one the
  // client reported).
  std::string text(bool failed) const {
    // `failed` comes from the exchange's outcome; failed_ covers an overflow here. Either one
    // empties the text.
    return failed || failed_ ? std::string() : json_text::to_valid_utf8(body_);
  }

 private:
  std::string body_;
  bool failed_ = false;
};

// One chat exchange's view of the response.
class ChatReceiver final : public platform::HttpReceiver {
 public:
  // no_head until a head arrives; refused for a status outside 200 to 299; streaming for a 2xx
  // event stream; whole for any other 2xx reply.
  enum class Mode { no_head, refused, whole, streaming };

  ChatReceiver(const std::string& request_id, Channel& events, CancelledRequests cancelled)
      : request_id_(request_id), events_(events), cancelled_(cancelled) {}

  bool head(int status, const std::vector<platform::HttpHeader>& headers) override {
    status_ = status;
    // A refused reply sends no meta event and keeps reading, so that its body can supply the error
    // detail.
    if (status < 200 || status > 299) {
      mode_ = Mode::refused;
      return true;
    }
    mode_ = is_event_stream(headers) ? Mode::streaming : Mode::whole;
    send_ai_stream_event(meta_event(status, mode_ == Mode::streaming), events_);
    // A stream checks its cancellation as soon as the head arrives; a whole body is never cut
    // short.
    return mode_ != Mode::streaming || !test_cancelled();
  }

  bool data(std::string_view piece) override {
    if (mode_ != Mode::streaming) return body_.add(piece);
    lines_.feed(piece);
    std::string line;
    while (true) {
      const LineSplitter::Next next = lines_.next(line);
      if (next == LineSplitter::Next::none) break;
      if (next == LineSplitter::Next::too_long) {
        read_error_ = kLineTooLong;
        return false;
      }
      // Blank lines between stream events are skipped. Every other line is sent as it is, field
      // name included.
      if (line.empty()) continue;
      if (send_ai_stream_event(chunk_event(line), events_)) {
        channel_gone_ = true;
        return false;
      }
    }
    // After the buffered lines are sent, a cancellation stops the exchange; was_cancelled_ records
    // why it stopped.
    return !test_cancelled();
  }

  // Between pieces, and while the service sends nothing, a streamed reply
  // looks for its cancellation; other replies run to their end.
  bool waiting() override { return mode_ != Mode::streaming || !test_cancelled(); }

  // Sends the closing events for the exchange's outcome.
  void finish(const platform::HttpOutcome& outcome) {
    const bool failed = outcome.kind == platform::HttpOutcome::Kind::failed;
    // The id leaves the set whatever the outcome, so a finished request does not keep a place
    // among the ids.
    remove_cancelled_request(cancelled_, request_id_);
    switch (mode_) {
      case Mode::no_head:
        send_ai_stream_event(error_event(no_connection(outcome.error)), events_);
        break;
      case Mode::refused:
        // A body lost to a read failure gives an empty text, which error_detail turns into its
        // fixed text.
        send_ai_stream_event(error_event(refused_status(status_, error_detail(body_.text(failed)))),
                             events_);
        break;
      case Mode::whole:
        send_ai_stream_event(chunk_event(body_.text(failed)), events_);
        break;
      case Mode::streaming:
        // Once a send has failed, nothing more is sent, not even done.
        if (channel_gone_) return;
        // A cancelled stream ends with the cancelled event alone, without done.
        if (was_cancelled_) {
          send_ai_stream_event(kCancelledEvent, events_);
          return;
        }
        // A transport failure takes precedence over a line that was too long: its own error text
        // is shown.
        if (!read_error_.empty() || failed) {
          send_ai_stream_event(error_event(read_interrupted(failed ? outcome.error : read_error_)),
                               events_);
        } else if (std::string last = lines_.rest(); !last.empty()) {
          send_ai_stream_event(chunk_event(last), events_);
        }
        break;
    }
    // Every path that did not return above ends with done: no head, refused, whole, and a stream
    // that ended or failed.
    send_ai_stream_event(kDoneEvent, events_);
  }

 private:
  bool test_cancelled() {
    // Keeps the latest answer so that finish can tell a cancellation apart from the other ways the
    // exchange stopped.
    was_cancelled_ = is_cancelled(cancelled_, request_id_);
    return was_cancelled_;
  }

  // A reference into the caller's request, so that request must outlive the receiver;
  // ai_chat_stream keeps both in one scope.
  const std::string& request_id_;
  Channel& events_;
  CancelledRequests cancelled_;
  Mode mode_ = Mode::no_head;
  int status_ = 0;
  BodyReader body_;
  LineSplitter lines_;
  std::string read_error_;
  bool channel_gone_ = false;
  bool was_cancelled_ = false;
};

// Reads the whole body for any status and never stops for cancellation; has_head_ tells a reply
// apart from a failure to connect.
class ModelsReceiver final : public platform::HttpReceiver {
 public:
  bool head(int status, const std::vector<platform::HttpHeader>&) override {
    status_ = status;
    has_head_ = true;
    return true;
  }
  bool data(std::string_view piece) override { return body_.add(piece); }
  bool waiting() override { return true; }

  bool has_head_ = false;
  int status_ = 0;
  BodyReader body_;
};

}  // namespace

// --- Lines ---

LineSplitter::Next LineSplitter::next(std::string& line) {
  // The search starts at scan_, so bytes already searched are not searched again after each new
  // piece arrives.
  const std::size_t feed = buffer_.find('\n', scan_);
  if (feed == std::string::npos) {
    scan_ = buffer_.size();
    // A line still waiting for its line feed fails once its bytes pass the limit, so a stream with
    // no line feed cannot grow without bound.
    return buffer_.size() - start_ > kMaxLineBytes ? Next::too_long : Next::none;
  }
  // feed - start_ is the line's length without its LF. For example, with start_ 0 and an LF at
  // byte 10, the line is 10 bytes long.
  if (feed - start_ > kMaxLineBytes) return Next::too_long;
  line = strip_line_end(json_text::to_valid_utf8(std::string_view(buffer_).substr(start_, feed + 1 - start_)));
  start_ = scan_ = feed + 1;
  // Drop what was handed out once it is most of the buffer.
  if (start_ > 4096 && start_ * 2 > buffer_.size()) {
    buffer_.erase(0, start_);
    scan_ -= start_;
    start_ = 0;
  }
  return Next::line;
}

std::string LineSplitter::rest() {
  // Empties the splitter, so a later feed starts a fresh buffer.
  std::string out = strip_line_end(json_text::to_valid_utf8(std::string_view(buffer_).substr(start_)));
  buffer_.clear();
  start_ = scan_ = 0;
  return out;
}

// --- Replies ---

std::string error_detail(std::string_view body) {
  const Json parsed = parse_outside_json(body);  // too deep counts as not JSON
  if (parsed.is_object()) {
    // The nested error.message is preferred. For example, {"error":{"message":"bad
    // key"},"message":"x"} gives "bad key".
    if (auto error = parsed.find("error"); error != parsed.end() && error->is_object()) {
      if (auto message = error->find("message"); message != error->end() && message->is_string()) {
        return message->get<std::string>();
      }
    }
    if (auto message = parsed.find("message"); message != parsed.end() && message->is_string()) {
      return message->get<std::string>();
    }
  }
  std::string_view trimmed = json_text::trim_white_space(body);
  if (trimmed.empty()) return kNoDetail;
  // The first 240 characters: count lead bytes, never continuation bytes.
  std::size_t chars = 0;
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    if ((static_cast<unsigned char>(trimmed[i]) & 0xC0) == 0x80) continue;
    // The counter reaches 240 at the 241st lead byte, so the cut falls before that character. For
    // example, 300 ASCII bytes keep their first 240.
    if (chars++ == kDetailChars) return std::string(trimmed.substr(0, i));
  }
  return std::string(trimmed);
}

bool is_event_stream(const std::vector<platform::HttpHeader>& headers) {
  for (const platform::HttpHeader& header : headers) {
    std::string name;
    for (char c : header.name) name += ascii_lower(c);
    // Header names are compared without regard to ASCII case; the first content-type header
    // decides, and later ones are not read.
    if (name != "content-type") continue;
    for (char c : header.value) {
      auto byte = static_cast<unsigned char>(c);
      // A value holding a control byte other than tab, or any byte outside ASCII, is not taken as
      // an event stream.
      if (byte != '\t' && (byte < 32 || byte > 126)) return false;
    }
    // For example, "text/event-stream; charset=utf-8" is true.
    return header.value.find("text/event-stream") != std::string::npos;
  }
  return false;
}

// --- Cancellation ---

bool is_cancelled(CancelledRequests cancelled, const std::string& request_id) {
  std::lock_guard lock(cancelled.mutex);
  return cancelled.ids.contains(request_id);
}

void remove_cancelled_request(CancelledRequests cancelled, const std::string& request_id) {
  std::lock_guard lock(cancelled.mutex);
  cancelled.ids.erase(request_id);
}

Answer ai_chat_cancel(CancelledRequests cancelled, const std::string& request_id) {
  std::lock_guard lock(cancelled.mutex);
  // For example, a set holding 33 ids is emptied and is left holding only this one.
  if (cancelled.ids.size() > 32) cancelled.ids.clear();
  cancelled.ids.insert(request_id);
  return Answer::null();
}

// --- Commands ---

Answer ai_chat_stream(const ChatRequest& request, Channel& events, CancelledRequests cancelled,
                      platform::HttpTransport& http) {
  // The trimmed view points into request.api_key. The same trimmed key is checked and then sent,
  // and a blank one sends no Authorization header.
  const std::string_view key = json_text::trim_white_space(request.api_key);
  const CheckedAddress address = check_address(request.url);
  if (auto refusal = refuse_before_sending(address, key)) return Answer::error(*refusal);
  std::string error;
  // The two time settings are 15 s and 600 s here, against 15 s and 45 s for the model list, since
  // a streamed reply can run for minutes.
  auto client = http.client({15s, 600s}, error);
  if (!client) return Answer::error(client_failed(error));

  platform::HttpRequest http_request{
      "POST",
      address.url,
      {{"Accept", "text/event-stream"}, {"Content-Type", "application/json"}},
      request.body.dump(-1, ' ', false, Json::error_handler_t::replace)};
  add_authorization(http_request.headers, key);

  ChatReceiver receiver(request.request_id, events, cancelled);
  // finish runs whatever the outcome; the answer is null once sending was attempted, because
  // failures reach the page as events.
  receiver.finish(client->exchange(http_request, receiver));
  return Answer::null();
}

Answer ai_list_models(const ModelsRequest& request, platform::HttpTransport& http) {
  const std::string_view key = json_text::trim_white_space(request.api_key);
  const CheckedAddress address = check_address(request.url);
  if (auto refusal = refuse_before_sending(address, key)) return Answer::error(*refusal);
  std::string error;
  auto client = http.client({15s, 45s}, error);
  if (!client) return Answer::error(client_failed(error));

  platform::HttpRequest http_request{"GET", address.url, {{"Accept", "application/json"}}, {}};
  add_authorization(http_request.headers, key);
  ModelsReceiver receiver;
  const platform::HttpOutcome outcome = client->exchange(http_request, receiver);
  // No head means no response arrived, so the transport's error becomes the answer.
  if (!receiver.has_head_) return Answer::error(no_connection(outcome.error));

  std::string out = R"({"status":)";
  json_text::append_int(out, receiver.status_);
  out += R"(,"body":)";
  // A read failure gives an empty body, but the status is still answered.
  json_text::append_string(out, receiver.body_.text(outcome.kind == platform::HttpOutcome::Kind::failed));
  return Answer::json(out + "}");
}

}  // namespace quillpad::ai
