// Built on GLib's GThreadPool: a well-kept pool with a blocking queue; the layer already depends
// on GLib through the backend, and nothing here touches GTK.
#include "src/shell/task_pool.h"

#include <glib.h>

#include <algorithm>
#include <thread>

#include "src/shell/os_services.h"

namespace vc::shell {

struct TaskPool::Impl {
  GThreadPool* pool = nullptr;
};

namespace {

void run_task(gpointer data, gpointer) {
  std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
  (*task)();
}

}  // namespace

TaskPool::TaskPool(unsigned threads) : impl_(std::make_unique<Impl>()) {
  GError* error = nullptr;
  // exclusive: the threads belong to this pool and start now, so a later post never waits for a
  // thread to be created.
  impl_->pool = g_thread_pool_new(run_task, nullptr, static_cast<gint>(std::max(threads, 1u)),
                                  TRUE, &error);
  if (!impl_->pool) {
    std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    fatal("failed to create the worker pool: " + message);
  }
}

TaskPool::~TaskPool() {
  // Not immediate, and waiting: every queued task runs before the pool is gone, so no task
  // (and no answer it owes a page) is silently dropped.
  if (impl_->pool) g_thread_pool_free(impl_->pool, FALSE, TRUE);
}

void TaskPool::post(std::function<void()> task) {
  auto* data = new std::function<void()>(std::move(task));
  GError* error = nullptr;
  if (!g_thread_pool_push(impl_->pool, data, &error)) {
    // Pushing fails only when an extra thread cannot be created; an exclusive pool has all its
    // threads already, so this does not happen in practice.
    std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    delete data;
    fatal("failed to queue a task on the worker pool: " + message);
  }
}

unsigned TaskPool::default_size() { return std::max(4u, std::thread::hardware_concurrency()); }

}  // namespace vc::shell
