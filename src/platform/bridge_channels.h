// Ordering across the host bridge: everything that goes back to the page
// (channel messages and command answers) passes through one first-in,
// first-out queue drained on the main thread, so a message a command sends
// before it answers always reaches the page before that answer.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "contract/command.h"

namespace quillpad {

class MainQueue {
 public:
  // `wake` asks the main loop to call drain() soon; called from any thread,
  // once each time the queue stops being empty.
  explicit MainQueue(std::function<void()> wake) : wake_(std::move(wake)) {}

  // Any thread.
  void post(std::function<void()> task);
  // Main thread: runs every queued task in the order posted.
  void drain();
  // Main thread, outside a queued task: runs `task` now, after every task
  // posted before it (a command answering on the main thread must not
  // overtake the messages it sent first).
  void run_after_queued(const std::function<void()>& task);

 private:
  std::function<void()> wake_;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

struct ChannelMessage {
  std::uint64_t channel_id = 0;
  std::uint64_t index = 0;  // running index per channel, from 0
  std::string payload;      // JSON text
};

// The callback channels of the current page load.
class BridgeChannels {
 public:
  // `deliver` runs on the main thread for each message, in index order.
  BridgeChannels(MainQueue& queue, std::function<void(const ChannelMessage&)> deliver)
      : queue_(queue), deliver_(std::move(deliver)) {}

  // The channel behind a marker of the current page; nullptr when the value
  // is not a marker.
  std::shared_ptr<Channel> channel_from(const Json& marker);

  // Main thread: a new document replaced the page; every channel of the old
  // one is closed, and messages still queued for it are dropped.
  void page_replaced() { generation_.fetch_add(1); }

  // The marker key the injected script writes for a channel.
  static constexpr const char* kMarkerKey = "__quillpadChannel";

 private:
  class PageChannel;
  MainQueue& queue_;
  std::function<void(const ChannelMessage&)> deliver_;
  std::atomic<std::uint64_t> generation_{0};
};

}  // namespace quillpad
