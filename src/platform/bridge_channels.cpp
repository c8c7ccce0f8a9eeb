/*
 * Queues main-thread work from any thread, and turns page channel markers into channels. Each send
 * posts its delivery through the shared MainQueue, so messages keep posting order. A generation
 * counter ties each channel to one page load: a channel made before page_replaced refuses new
 * sends, and its messages already queued are dropped when drained.
 */
#include "platform/bridge_channels.h"

namespace quillpad {

void MainQueue::post(std::function<void()> task) {
  bool was_empty;
  {
    std::lock_guard lock(mutex_);
    was_empty = tasks_.empty();
    tasks_.push_back(std::move(task));
  }
  // Wakes the main loop only when the queue goes from empty to non-empty, since a non-empty queue
  // already has a drain on the way.
  if (was_empty) wake_();
}

void MainQueue::drain() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // Tasks run after the lock is released, so a task may post again; anything posted meanwhile
    // waits for the next drain.
    batch.swap(tasks_);
  }
  for (auto& task : batch) task();
}

void MainQueue::run_after_queued(const std::function<void()>& task) {
  // Running everything posted before `task` first keeps an answer given on the main thread behind
  // the messages its command already queued.
  drain();
  task();
}

class BridgeChannels::PageChannel final : public Channel {
 public:
  PageChannel(BridgeChannels& owner, std::uint64_t id, std::uint64_t generation)
      : owner_(owner), id_(id), generation_(generation) {}

  bool send(std::string json_text) override {
    // The index is taken and the message queued under one lock, so that
    // concurrent senders cannot queue indices out of order.
    std::lock_guard lock(mutex_);
    // A channel from a replaced page answers false and queues nothing.
    if (owner_.generation_.load() != generation_) return false;
    ChannelMessage message{id_, next_index_++, std::move(json_text)};
    BridgeChannels& owner = owner_;
    std::uint64_t generation = generation_;
    // The generation is checked again at delivery, so a message queued just before page_replaced
    // is still dropped.
    owner_.queue_.post([&owner, generation, message = std::move(message)] {
      if (owner.generation_.load() == generation) owner.deliver_(message);
    });
    return true;
  }

 private:
  BridgeChannels& owner_;
  const std::uint64_t id_;
  const std::uint64_t generation_;
  std::mutex mutex_;
  std::uint64_t next_index_ = 0;
};

std::shared_ptr<Channel> BridgeChannels::channel_from(const Json& marker) {
  if (!marker.is_object()) return nullptr;
  auto it = marker.find(kMarkerKey);
  if (it == marker.end() || !it->is_number_unsigned()) return nullptr;
  // Only an object holding an unsigned number under the marker key counts; the channel records the
  // generation of the page that is current when it is made.
  return std::make_shared<PageChannel>(*this, it->get<std::uint64_t>(), generation_.load());
}

}  // namespace quillpad
