// The worker pool on which asynchronous commands run: a fixed number of threads shared by every
// call, created once with the application.
#pragma once

#include <functional>
#include <memory>

namespace vc::shell {

class TaskPool {
 public:
  // A pool of threads threads, at least one.
  explicit TaskPool(unsigned threads);
  // Runs every task still queued and waits for all of them.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Queues task; a free worker runs it. Any thread may call.
  void post(std::function<void()> task);

  // The size the application uses: the machine's hardware threads, at least four, so that a few
  // commands that wait on the desktop cannot hold up the rest.
  static unsigned default_size();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vc::shell
