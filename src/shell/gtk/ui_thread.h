// The one way onto the UI thread: work posted from any thread runs on the GTK main loop, in the
// order it was posted.
#pragma once

#include <cstdint>
#include <functional>

namespace vc::shell::gtk {

// Queues work to run on the UI thread (the default main context). Any thread may call. Work must
// not hold raw pointers to GObjects: capture a WeakObjectRef and do nothing if it is gone.
// Returns the work's place in the order of everything posted: 1 for the first, then one more
// for each.
uint64_t post_to_ui(std::function<void()> work);

// The place of the work posted last (0 before any), so that a caller can tell whether anything
// was posted after its own work. Any thread.
uint64_t last_ui_post();

// Runs work now when called on the UI thread with nothing posted still waiting, neither queued nor
// behind the current item of a batch being drained (so it cannot overtake earlier posted work);
// otherwise posts it like post_to_ui. Saves a main-loop turn for
// work that starts on the UI thread, such as the answer to a synchronous call.
void run_on_ui(std::function<void()> work);

// Asserts, in debug builds, that the caller is on the UI thread.
void assert_ui_thread();

}  // namespace vc::shell::gtk
