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
  uint64_t posted = 0;  // how many items were ever posted
};

UiQueue& queue() {
  static UiQueue instance;
  return instance;
}

// How many items of the batch being drained still wait behind the one that runs. UI thread only.
// While it is not zero, work that would run at once must queue instead, or it would overtake
// work posted before it.
size_t batch_waiting = 0;

gboolean on_idle(gpointer) noexcept {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(queue().mutex);
    batch.swap(queue().pending);
    queue().idle_scheduled = false;
  }
  // A nested main loop (a modal dialog inside a work item) drains its own batch; the outer batch's
  // count comes back when it returns.
  const size_t outer_waiting = batch_waiting;
  for (size_t i = 0; i < batch.size(); ++i) {
    batch_waiting = batch.size() - i - 1;
    batch[i]();
  }
  batch_waiting = outer_waiting;
  return G_SOURCE_REMOVE;
}

}  // namespace

uint64_t post_to_ui(std::function<void()> work) {
  std::lock_guard lock(queue().mutex);
  queue().pending.push_back(std::move(work));
  const uint64_t place = ++queue().posted;
  if (!queue().idle_scheduled) {
    queue().idle_scheduled = true;
    // NOTE: the source is never removed early; it empties the queue and goes away by itself.
    g_idle_add_full(G_PRIORITY_DEFAULT, on_idle, nullptr, nullptr);
  }
  return place;
}

uint64_t last_ui_post() {
  std::lock_guard lock(queue().mutex);
  return queue().posted;
}

void run_on_ui(std::function<void()> work) {
  if (g_main_context_is_owner(g_main_context_default()) && batch_waiting == 0) {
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
