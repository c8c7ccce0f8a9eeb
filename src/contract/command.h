// The contract between the page bridge (the desktop shell, the headless
// runner, tests) and the command handlers: the one answer of a call, the
// channels and pools the bridge lends, and the error rule (a command answers
// a result or one message; a name no command has is rejected by the bridge).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quillpad {

using Json = nlohmann::ordered_json;

// The one answer of a command: a JSON result, or one message that rejects
// the page's call and is shown to the learner unchanged.
struct Answer {
  bool ok = true;
  std::string text;  // ok: the result as JSON text; otherwise the message

  static Answer json(std::string json_text) { return {true, std::move(json_text)}; }
  static Answer null() { return {true, "null"}; }
  static Answer error(std::string message) { return {false, std::move(message)}; }
};

// Called exactly once per call. Asynchronous commands call it from a worker
// thread; the bridge moves the answer to wherever it has to go.
using Resolver = std::function<void(Answer)>;

// A callback channel the page handed over as an argument. Messages sent
// before a command answers reach the page before that answer, in order.
class Channel {
 public:
  virtual ~Channel() = default;
  // Sends one message (JSON text). False when the page that opened the
  // channel is gone (a reload) or the channel is otherwise closed.
  virtual bool send(std::string json_text) = 0;
};

// What the bridge lends the dispatch.
class Host {
 public:
  virtual ~Host() = default;
  // Runs a task on the asynchronous runtime (one worker per processor).
  virtual void spawn(std::function<void()> task) = 0;
  // Runs a task that blocks (a dialog, a long wait) on the growable pool.
  virtual void spawn_blocking(std::function<void()> task) = 0;
  // The channel behind a channel-marker argument; nullptr when the value is
  // not a marker this bridge knows.
  virtual std::shared_ptr<Channel> channel_from(const Json& marker) = 0;
};

// The bridge's rejection of a name no command has: "Command <name> not
// found", the name exactly as sent.
std::string command_not_found(std::string_view name);

}  // namespace quillpad
