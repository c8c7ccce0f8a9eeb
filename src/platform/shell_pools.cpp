/*
 * Runs submitted tasks on detached threads that share the pool's State through a shared_ptr, which
 * keeps that state alive while any thread runs. submit() queues a task and then either starts a
 * thread or wakes one waiting thread. Each thread takes tasks in queue order and leaves after an
 * idle timeout while more than keep_threads remain. Each accessor builds its pool once, on its
 * first call.
 */
#include "platform/shell_pools.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace quillpad {

void TaskPool::submit(std::function<void()> task) {
  State& s = *state_;
  bool start_thread = false;
  {
    std::lock_guard lock(s.mutex);
    s.tasks.push_back(std::move(task));
    // A thread starts only when queued tasks outnumber idle threads and the cap allows it: with 1
    // idle thread and 2 queued tasks, one more thread starts.
    if (s.idle < s.tasks.size() && s.threads < s.max_threads) {
      ++s.threads;
      start_thread = true;
    }
  }
  if (start_thread) {
    std::thread([state = state_] { work(state); }).detach();
  } else {
    s.ready.notify_one();
  }
}

void TaskPool::work(const std::shared_ptr<State>& state) {
  State& s = *state;
  std::unique_lock lock(s.mutex);
  for (;;) {
    while (s.tasks.empty()) {
      ++s.idle;
      bool woke = s.ready.wait_for(lock, std::chrono::milliseconds(s.idle_ms), [&s] { return !s.tasks.empty(); });
      --s.idle;
      if (!woke && s.threads > s.keep_threads) {
        --s.threads;
        return;
      }
    }
    std::function<void()> task = std::move(s.tasks.front());
    s.tasks.pop_front();
    lock.unlock();
    task();
    lock.lock();
  }
}

TaskPool& worker_pool() {
  static std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  // Never destroyed: pool threads may still run when the process ends.
  static TaskPool* pool = new TaskPool(processors, processors, 60'000);
  return *pool;
}

TaskPool& blocking_pool() {
  static TaskPool* pool = new TaskPool(512, 0, 10'000);
  return *pool;
}

}  // namespace quillpad
