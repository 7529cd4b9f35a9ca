// One process per profile. Two processes on one profile both open the engine's cookie, local
// storage and IndexedDB files and lose each other's writes, so on the session bus the
// application id is unique (GtkApplication): a second start asks the first to show its window and
// ends with status 0. Whatever the bus says (there may be none, or two sessions may share a home
// folder), the process that opens the profile also holds its lock (profile_lock.h).
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "src/shell/gtk/gobject_ref.h"
#include "src/shell/gtk/signal_connection.h"

namespace vc::shell::gtk {

class SingleInstance {
 public:
  // Claims app_id on the session bus. Returns null when another process has it: that process has
  // been asked to show its window. Otherwise activated runs on the UI thread each time a later
  // start (or any bus client) asks this process to show its window. Without a session bus the
  // claim succeeds and activated never runs. Main thread, GTK initialised, before the loop runs.
  static std::unique_ptr<SingleInstance> claim(const std::string& app_id,
                                               std::function<void()> activated);

  void activate() { activated_(); }

 private:
  GObjectRef<GtkApplication> application_;
  std::function<void()> activated_;
  SignalConnection activate_;
};

}  // namespace vc::shell::gtk
