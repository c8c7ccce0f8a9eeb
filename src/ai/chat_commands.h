// The assistant's network commands: one chat request streamed back line by
// line over a callback channel, its cancellation, and the model list. The
// page builds addresses and bodies and reads what comes back; these only
// check the address, send, cut the reply into lines, word the failures and
// honour cancellation.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ai/ai_requests.h"
#include "ai/service_address.h"
#include "contract/command.h"
#include "platform/http_client.h"

namespace quillpad::ai {

// The ids of cancelled requests and the lock around them (the process-wide
// set; tests bring their own). The lock is held for one test, removal or
// insertion, never across a network wait.
struct CancelledRequests {
  std::mutex& mutex;
  std::set<std::string>& ids;
};

bool is_cancelled(CancelledRequests cancelled, const std::string& request_id);
void remove_cancelled_request(CancelledRequests cancelled, const std::string& request_id);

// Sends one reply of `request` to `events` as meta, chunk, error, done and
// cancelled messages. Answers null once the request was sent, or the message
// that refused it before anything was sent.
Answer ai_chat_stream(const ChatRequest& request, Channel& events, CancelledRequests cancelled,
                      platform::HttpTransport& http);
// Marks `request_id` as cancelled; a set of more than 32 ids is emptied
// first. Answers null.
Answer ai_chat_cancel(CancelledRequests cancelled, const std::string& request_id);
// The model list: {status, body} whatever the status, or the message of a
// failure before a response arrived.
Answer ai_list_models(const ModelsRequest& request, platform::HttpTransport& http);

// --- The pieces, exposed for their tests. ---

// The longest reply line and the largest whole body read; more is a read
// failure.
inline constexpr std::size_t kMaxLineBytes = 8u << 20;
inline constexpr std::size_t kMaxBodyBytes = 32u << 20;

// Cuts a byte stream into lines at line feed bytes, so that a multi-byte
// character split between two pieces stays whole. Lines are decoded as
// UTF-8 (U+FFFD for invalid bytes) and lose every trailing CR and LF.
class LineSplitter {
 public:
  enum class Next { line, none, too_long };
  void feed(std::string_view piece) { buffer_.append(piece); }
  // The next complete line into `line` (it may be empty); none when no line
  // feed is buffered; too_long when a line, complete or not, passes
  // kMaxLineBytes.
  Next next(std::string& line);
  // The bytes after the last line feed, decoded and stripped like a line.
  std::string rest();

 private:
  std::string buffer_;
  std::size_t start_ = 0;  // first byte not yet handed out
  std::size_t scan_ = 0;   // bytes before this hold no line feed
};

// What the learner reads after a refused status: the service's own message
// from a JSON body (error.message, else message), else the body trimmed and
// cut to 240 characters, else a fixed text.
std::string error_detail(std::string_view body);

// True when the head declares an event stream.
bool is_event_stream(const std::vector<platform::HttpHeader>& headers);

}  // namespace quillpad::ai
