// A callback channel that records what it is sent, for the assistant's tests.
#pragma once

#include <condition_variable>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "lib/command.h"

namespace quillpad::testing {

class EventLog final : public Channel {
 public:
  // `accept` messages are delivered; every later send fails (the page is
  // gone). Negative: all are delivered.
  explicit EventLog(int accept = -1) : accept_(accept) {}

  bool send(std::string json_text) override {
    std::lock_guard lock(mutex_);
    ++attempts_;
    if (accept_ >= 0 && static_cast<int>(events_.size()) >= accept_) return false;
    events_.push_back(std::move(json_text));
    changed_.notify_all();
    return true;
  }
  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  int attempts() {
    std::lock_guard lock(mutex_);
    return attempts_;
  }
  // Waits (up to 10 s) until `count` events have arrived.
  bool wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return events_.size() >= count; });
  }

 private:
  int accept_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
  int attempts_ = 0;
};

}  // namespace quillpad::testing
