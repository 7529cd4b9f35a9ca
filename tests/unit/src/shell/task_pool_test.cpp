#include "src/shell/task_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <set>
#include <thread>

namespace vc::shell {
namespace {

TEST(TaskPoolTest, RunsEveryTaskOnItsWorkersBeforeItIsGone) {
  std::atomic<int> ran{0};
  std::mutex mutex;
  std::set<std::thread::id> threads;
  {
    TaskPool pool(3);
    for (int i = 0; i < 500; ++i) {
      pool.post([&] {
        {
          std::lock_guard lock(mutex);
          threads.insert(std::this_thread::get_id());
        }
        ++ran;
      });
    }
  }  // the destructor runs what is still queued and waits for it
  EXPECT_EQ(ran.load(), 500);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
  EXPECT_LE(threads.size(), 3u);
}

// A task that posts follow-up work while the pool is being destroyed (an answer that queues the
// next step) still has it run: the workers stop only when the queue is empty.
TEST(TaskPoolTest, TasksPostedByTasksDuringDestructionStillRun) {
  std::atomic<int> ran{0};
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::thread releaser;
  {
    TaskPool pool(2);
    for (int i = 0; i < 4; ++i) {
      pool.post([&, released] {
        released.wait();  // released by another thread, mostly once the destructor has begun
        pool.post([&] {
          pool.post([&] { ++ran; });
          ++ran;
        });
        ++ran;
      });
    }
    releaser = std::thread([&] { release.set_value(); });
  }
  releaser.join();
  EXPECT_EQ(ran.load(), 12);
}

TEST(TaskPoolTest, ZeroThreadsStillGivesOneWorker) {
  std::atomic<int> ran{0};
  {
    TaskPool pool(0);
    for (int i = 0; i < 10; ++i) pool.post([&] { ++ran; });
  }
  EXPECT_EQ(ran.load(), 10);
}

TEST(TaskPoolTest, DefaultSizeIsAtLeastFour) { EXPECT_GE(TaskPool::default_size(), 4u); }

}  // namespace
}  // namespace vc::shell
