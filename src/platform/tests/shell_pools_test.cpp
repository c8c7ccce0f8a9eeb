#include "platform/shell_pools.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quillpad {
namespace {

// Waits that block must not starve one another: the pool grows until every
// waiting task has a thread.
TEST(TaskPool, GrowsSoThatManyBlockingTasksRunAtOnce) {
  TaskPool pool(64, 0, 1000);
  constexpr int kTasks = 24;
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  int finished = 0;
  for (int i = 0; i < kTasks; ++i) {
    pool.submit([&] {
      std::unique_lock lock(mutex);
      ++running;
      changed.notify_all();
      // Each task waits until all of them run at the same time.
      changed.wait_for(lock, std::chrono::seconds(5), [&] { return running == kTasks; });
      ++finished;
      changed.notify_all();
    });
  }
  std::unique_lock lock(mutex);
  ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return finished == kTasks; }));
  EXPECT_EQ(running, kTasks);
}

TEST(TaskPool, AFixedPoolRunsEveryTaskWithItsThreads) {
  TaskPool pool(2, 2, 1000);
  std::mutex mutex;
  std::condition_variable done;
  int count = 0;
  for (int i = 0; i < 500; ++i) {
    pool.submit([&] {
      std::lock_guard lock(mutex);
      ++count;
      done.notify_all();
    });
  }
  std::unique_lock lock(mutex);
  ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&] { return count == 500; }));
}

}  // namespace
}  // namespace quillpad
