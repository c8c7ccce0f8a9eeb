/*
 * Parses the call's argument text once, at construction, and then serves typed reads by key. Every
 * read goes through find, which stops on an earlier rejection, a nesting fault, a payload that is
 * not an object, or a missing key. The first failure stores one message naming the key and the
 * command. Each later read returns a default value and leaves that message as it is. Values are
 * converted by read_json_value; f32 adds a range check, and channel asks the host to resolve the
 * marker.
 */
#include "contract/args.h"

#include <cmath>
#include <utility>

#include "contract/json_parse.h"
#include "contract/json_value.h"

namespace quillpad {

Args::Args(std::string_view command, std::string_view arguments) : command_(command) {
  // Empty or whitespace-only text becomes an empty object. Optional keys then read as absent, and
  // required keys reject as missing rather than as a bytes payload.
  if (arguments.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    arguments_ = Json::object();
  } else {
    OutsideJson read = read_outside_json(arguments);
    too_deep_ = read.fault == JsonFault::too_deep;  // the first key read rejects the call
    arguments_ = std::move(read.value);
  }
  // Anything that is not an object fails every find with the bytes-payload message. That includes
  // an array, a scalar, or the discarded value left by text that is not JSON.
  is_object_ = arguments_.is_object();
}

void Args::reject(std::string_view key, const std::string& reason) {
  // The first rejection wins, so the message always names the first key that failed.
  if (rejection_) return;
  rejection_ = "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + reason;
}

const Json* Args::find(std::string_view key, bool optional) {
  if (rejection_) return nullptr;
  if (too_deep_) {
    reject(key, "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    return nullptr;
  }
  if (!is_object_) {
    reject(key, "command " + command_ + " expected a value for key " + std::string(key) +
                    " but the IPC call used a bytes payload");
    return nullptr;
  }
  auto it = arguments_.find(key);
  if (it == arguments_.end()) {
    // A missing optional key gives nullptr with no rejection, so read returns T{}, such as
    // std::nullopt.
    if (!optional) {
      reject(key, "command " + command_ + " missing required key " + std::string(key));
    }
    return nullptr;
  }
  return &*it;
}

template <class T>
T Args::read(std::string_view key, bool optional) {
  // On every failure path the caller gets this default: empty, zero, false or nullopt.
  T out{};
  if (const Json* value = find(key, optional)) {
    if (auto reason = read_json_value(*value, out)) reject(key, *reason);
  }
  return out;
}

std::string Args::text(std::string_view key) { return read<std::string>(key, false); }
int64_t Args::integer(std::string_view key) { return read<int64_t>(key, false); }
float Args::f32(std::string_view key) {
  // A finite number past float's range would round to infinity: it is no
  // float, so it is refused like any value of the wrong type. Beyond the
  // largest float the limit lies half a step on, where rounding stops.
  constexpr double kPastFloat = 0x1.ffffffp127;
  double wide = read<double>(key, false);
  if (std::fabs(wide) < kPastFloat) return static_cast<float>(wide);
  reject(key, type_error<double>(describe_json(Json(wide))));
  return 0.0f;
}
bool Args::boolean(std::string_view key) { return read<bool>(key, false); }
std::vector<std::string> Args::texts(std::string_view key) {
  return read<std::vector<std::string>>(key, false);
}
std::optional<std::string> Args::opt_text(std::string_view key) {
  return read<std::optional<std::string>>(key, true);
}
std::optional<int64_t> Args::opt_integer(std::string_view key) {
  return read<std::optional<int64_t>>(key, true);
}

std::shared_ptr<Channel> Args::channel(std::string_view key, Host& host) {
  // The default optional=false applies, so a missing channel key rejects the call.
  const Json* value = find(key);
  if (value == nullptr) return nullptr;
  auto channel = host.channel_from(*value);
  // channel_from gives nullptr for a value that is not a marker this host knows, and that is
  // reported as a wrong type.
  if (!channel) {
    reject(key, "invalid type: " + describe_json(*value) + ", expected a callback channel");
  }
  return channel;
}

}  // namespace quillpad
