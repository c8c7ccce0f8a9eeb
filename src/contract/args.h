// The strict reader of a call's arguments. Reads keys in the order the
// handler asks for them; the first key that cannot be read fixes the
// rejection, and every later read is skipped:
//
//   auto ids = call.args.texts("ids");
//   auto enabled = call.args.boolean("enabled");
//   if (!call.args.ok()) return call.args.rejection();
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contract/command.h"

namespace quillpad {

class Args {
 public:
  // `arguments` is the call's argument text; an empty text counts as {}.
  Args(std::string_view command, std::string_view arguments);

  std::string text(std::string_view key);
  int64_t integer(std::string_view key);
  float f32(std::string_view key);
  bool boolean(std::string_view key);
  std::vector<std::string> texts(std::string_view key);
  // The only arguments that may be missing or null (meaning none).
  std::optional<std::string> opt_text(std::string_view key);
  std::optional<int64_t> opt_integer(std::string_view key);
  // A record through its reader (store::deserialize_word and the like).
  template <class Record>
  Record record(std::string_view key,
                std::optional<std::string> (*read)(const Json&, Record&)) {
    Record out{};
    if (const Json* value = find(key)) {
      if (auto reason = read(*value, out)) reject(key, *reason);
    }
    return out;
  }
  // A callback channel handed over by the page.
  std::shared_ptr<Channel> channel(std::string_view key, Host& host);

  bool ok() const { return !rejection_; }
  Answer rejection() const { return Answer::error(rejection_.value_or("")); }

 private:
  template <class T>
  T read(std::string_view key, bool optional);
  // The value under `key`; nullptr after a rejection or for a missing key
  // (which rejects unless `optional`).
  const Json* find(std::string_view key, bool optional = false);
  void reject(std::string_view key, const std::string& reason);

  std::string command_;
  Json arguments_;
  bool is_object_;
  bool too_deep_ = false;
  std::optional<std::string> rejection_;
};

}  // namespace quillpad
