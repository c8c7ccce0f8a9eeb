// The shell's asynchronous runtime: a worker pool with one thread per
// processor for the long commands, and a growable pool where their blocking
// waits (a dialog, a wait for the speech worker) are parked. Threads start
// on first use and are never joined: the process ends with _Exit.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace quillpad {

class TaskPool {
 public:
  // `max_threads` threads at most; a thread idle for `idle_ms` ends, unless
  // it is one of the first `keep_threads`.
  // Threads share the pool's state, so they may outlive the pool object.
  TaskPool(std::size_t max_threads, std::size_t keep_threads, int idle_ms)
      : state_(std::make_shared<State>(max_threads, keep_threads, idle_ms)) {}
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void submit(std::function<void()> task);

 private:
  struct State {
    State(std::size_t max, std::size_t keep, int idle) : max_threads(max), keep_threads(keep), idle_ms(idle) {}
    const std::size_t max_threads;
    const std::size_t keep_threads;
    const int idle_ms;
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::function<void()>> tasks;
    std::size_t threads = 0;
    std::size_t idle = 0;
  };
  static void work(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
};

// One worker per processor, kept for the process's life.
TaskPool& worker_pool();
// Grows with the number of waits at once; idle threads end after 10 s.
TaskPool& blocking_pool();

}  // namespace quillpad
