#include "src/shell/task_pool.h"

#include <gtest/gtest.h>

#include <atomic>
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

TEST(TaskPoolTest, DefaultSizeIsAtLeastFour) { EXPECT_GE(TaskPool::default_size(), 4u); }

}  // namespace
}  // namespace vc::shell
