// A plain queue under one mutex, emptied by a fixed set of std::thread workers: the standard
// library has everything a pool of this size needs, on every platform the layer builds for.
#include "src/shell/task_pool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace vc::shell {

struct TaskPool::Impl {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> queue;  // guarded by mutex
  bool stopping = false;                    // guarded by mutex; set once, by the destructor
  std::vector<std::thread> workers;         // touched by the constructor and destructor only

  // A worker takes tasks in posting order until the pool stops and the queue is empty, so every
  // task posted before the destructor began runs.
  void work() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return stopping || !queue.empty(); });
      if (queue.empty()) return;  // stopping, and nothing left
      std::function<void()> task = std::move(queue.front());
      queue.pop_front();
      lock.unlock();
      task();
      task = nullptr;  // whatever the task captured dies outside the lock as well
      lock.lock();
    }
  }
};

TaskPool::TaskPool(unsigned threads) : impl_(std::make_unique<Impl>()) {
  // All threads start now, so a later post never waits for a thread to be created. A thread that
  // cannot be created throws std::system_error out of the constructor, which start-up does not
  // catch: the process ends, as for any other start-up failure.
  unsigned count = std::max(threads, 1u);
  impl_->workers.reserve(count);
  for (unsigned i = 0; i < count; ++i) impl_->workers.emplace_back([impl = impl_.get()] { impl->work(); });
}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  for (std::thread& worker : impl_->workers) worker.join();
}

void TaskPool::post(std::function<void()> task) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->queue.push_back(std::move(task));
  }
  impl_->wake.notify_one();
}

unsigned TaskPool::default_size() { return std::max(4u, std::thread::hardware_concurrency()); }

}  // namespace vc::shell
