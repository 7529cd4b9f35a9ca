#include "src/shell/gtk/ui_thread.h"

#include <glib.h>

#include <cassert>
#include <deque>
#include <mutex>

namespace vc::shell::gtk {
namespace {

// A FIFO emptied by at most one idle source at a time, so posted work keeps its order: work posted
// while a batch runs waits for the next idle callback.
struct UiQueue {
  std::mutex mutex;
  std::deque<std::function<void()>> pending;
  bool idle_scheduled = false;
};

UiQueue& queue() {
  static UiQueue instance;
  return instance;
}

gboolean on_idle(gpointer) noexcept {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(queue().mutex);
    batch.swap(queue().pending);
    queue().idle_scheduled = false;
  }
  for (auto& work : batch) work();
  return G_SOURCE_REMOVE;
}

}  // namespace

void post_to_ui(std::function<void()> work) {
  std::lock_guard lock(queue().mutex);
  queue().pending.push_back(std::move(work));
  if (!queue().idle_scheduled) {
    queue().idle_scheduled = true;
    // NOTE: the source is never removed early; it empties the queue and goes away by itself.
    g_idle_add_full(G_PRIORITY_DEFAULT, on_idle, nullptr, nullptr);
  }
}

void run_on_ui(std::function<void()> work) {
  if (g_main_context_is_owner(g_main_context_default())) {
    bool queue_empty = false;
    {
      std::lock_guard lock(queue().mutex);
      queue_empty = queue().pending.empty();
    }
    if (queue_empty) {
      work();
      return;
    }
  }
  post_to_ui(std::move(work));
}

void assert_ui_thread() { assert(g_main_context_is_owner(g_main_context_default())); }

}  // namespace vc::shell::gtk
