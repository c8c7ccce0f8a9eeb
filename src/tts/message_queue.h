// Thread-safe message passing for the speech worker: an unbounded queue with
// many senders and one receiver, and a one-shot reply slot per request.
// A send fails once the receiving side is gone; a receiver learns when every
// sender is gone.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace quillpad {

namespace queue_detail {

template <class T>
struct QueueState {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<T> items;
  int senders = 0;
  bool receiver_open = true;
};

}  // namespace queue_detail

template <class T>
class QueueSender {
 public:
  QueueSender() = default;
  explicit QueueSender(std::shared_ptr<queue_detail::QueueState<T>> state) : state_(std::move(state)) {
    if (state_) {
      std::lock_guard lock(state_->mutex);
      ++state_->senders;
    }
  }
  QueueSender(const QueueSender& other) : QueueSender(other.state_) {}
  QueueSender(QueueSender&& other) noexcept : state_(std::move(other.state_)) {}
  QueueSender& operator=(QueueSender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~QueueSender() { release(); }

  // False, with the item dropped, when there is no receiver.
  bool send(T item) const {
    if (!state_) return false;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->receiver_open) return false;
      state_->items.push_back(std::move(item));
    }
    state_->changed.notify_one();
    return true;
  }

 private:
  void release() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      --state_->senders;
    }
    state_->changed.notify_all();
    state_.reset();
  }

  std::shared_ptr<queue_detail::QueueState<T>> state_;
};

template <class T>
class QueueReceiver {
 public:
  enum class Result { item, timed_out, closed };

  explicit QueueReceiver(std::shared_ptr<queue_detail::QueueState<T>> state) : state_(std::move(state)) {}
  QueueReceiver(QueueReceiver&&) noexcept = default;
  QueueReceiver& operator=(QueueReceiver&&) noexcept = default;
  QueueReceiver(const QueueReceiver&) = delete;
  QueueReceiver& operator=(const QueueReceiver&) = delete;

  // Items still queued are dropped with the receiver, so their reply slots
  // close and whoever waits on them stops waiting.
  ~QueueReceiver() {
    if (!state_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_open = false;
      dropped.swap(state_->items);
    }
  }

  // Waits for the next item, without a limit when `limit` is none. `closed`
  // once the queue is empty and every sender is gone.
  Result receive(T& item, std::optional<std::chrono::milliseconds> limit) {
    std::unique_lock lock(state_->mutex);
    const auto ready = [this] { return !state_->items.empty() || state_->senders == 0; };
    if (limit) {
      if (!state_->changed.wait_for(lock, *limit, ready)) return Result::timed_out;
    } else {
      state_->changed.wait(lock, ready);
    }
    if (state_->items.empty()) return Result::closed;
    item = std::move(state_->items.front());
    state_->items.pop_front();
    return Result::item;
  }

 private:
  std::shared_ptr<queue_detail::QueueState<T>> state_;
};

template <class T>
std::pair<QueueSender<T>, QueueReceiver<T>> make_queue() {
  auto state = std::make_shared<queue_detail::QueueState<T>>();
  return {QueueSender<T>(state), QueueReceiver<T>(state)};
}

namespace queue_detail {

template <class T>
struct ReplyState {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<T> value;
  bool sender_open = true;
  bool receiver_open = true;
};

}  // namespace queue_detail

// The sending end of one reply; sends at most once. Dropping it unsent tells
// the receiver that no answer will come.
template <class T>
class ReplySender {
 public:
  ReplySender() = default;
  explicit ReplySender(std::shared_ptr<queue_detail::ReplyState<T>> state) : state_(std::move(state)) {}
  ReplySender(ReplySender&&) noexcept = default;
  ReplySender& operator=(ReplySender&& other) noexcept {
    close();
    state_ = std::move(other.state_);
    return *this;
  }
  ReplySender(const ReplySender&) = delete;
  ReplySender& operator=(const ReplySender&) = delete;
  ~ReplySender() { close(); }

  // False when the receiver has given up (or the reply was already sent).
  bool send(T value) {
    if (!state_) return false;
    bool delivered = false;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->receiver_open) {
        state_->value = std::move(value);
        delivered = true;
      }
      state_->sender_open = false;
    }
    state_->changed.notify_all();
    state_.reset();
    return delivered;
  }

 private:
  void close() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->sender_open = false;
    }
    state_->changed.notify_all();
    state_.reset();
  }

  std::shared_ptr<queue_detail::ReplyState<T>> state_;
};

template <class T>
class ReplyReceiver {
 public:
  explicit ReplyReceiver(std::shared_ptr<queue_detail::ReplyState<T>> state) : state_(std::move(state)) {}
  ReplyReceiver(ReplyReceiver&&) noexcept = default;
  ReplyReceiver& operator=(ReplyReceiver&&) noexcept = default;
  ReplyReceiver(const ReplyReceiver&) = delete;
  ReplyReceiver& operator=(const ReplyReceiver&) = delete;
  ~ReplyReceiver() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->receiver_open = false;
  }

  // The reply, or none when the deadline passes or the sender is dropped
  // without answering.
  std::optional<T> wait_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait_until(lock, deadline,
                               [this] { return state_->value.has_value() || !state_->sender_open; });
    return std::move(state_->value);
  }

 private:
  std::shared_ptr<queue_detail::ReplyState<T>> state_;
};

template <class T>
std::pair<ReplySender<T>, ReplyReceiver<T>> make_reply() {
  auto state = std::make_shared<queue_detail::ReplyState<T>>();
  return {ReplySender<T>(state), ReplyReceiver<T>(state)};
}

}  // namespace quillpad
