// One process per profile. Two processes on one profile both open the engine's cookie, local
// storage and IndexedDB files and lose each other's writes, so:
// - on the session bus, the application id is unique (GtkApplication): a second start asks the
//   first to show its window and ends with status 0;
// - whatever the bus says (there may be none, or two sessions may share a home folder), the
//   process that opens the profile holds an exclusive lock on a file in it until it ends.
// And before the engine starts, its page sandbox is tried (sandbox_probe below).
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "src/shell/gtk/gobject_ref.h"
#include "src/shell/gtk/signal_connection.h"
#include "src/shell/gtk/start_refusal.h"
#include "src/web/result.h"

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

// An exclusive lock on "<folder>/vellumcove.lock", held while the object lives (the system drops
// it when the process ends, however it ends). Fails with kProfileInUse while another process
// holds it, and with kProfileUnusable when the file cannot be made or is not a regular file (a
// local process may have put anything there).
class ProfileLock {
 public:
  static web::Result<ProfileLock, StartRefusal> take(const std::string& folder);
  ProfileLock(ProfileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ProfileLock& operator=(ProfileLock&&) = delete;
  ~ProfileLock();

 private:
  explicit ProfileLock(int fd) : fd_(fd) {}
  int fd_;
};

// Tries the engine's page sandbox as the engine will use it: runs bubblewrap from the path the
// engine was built with, asking for the namespaces the engine asks for (a user namespace comes
// with them whenever bubblewrap runs unprivileged), and looks for the bus proxy the engine runs
// in the sandbox. nullopt when it works.
//
// Why at start and on the UI thread: when the engine's first web process cannot be sandboxed, the
// engine ends the program (SIGTRAP) with no word a user would understand, and it never runs a web
// process without the sandbox; so nothing of the engine may start before the answer, and there
// is no window yet. The probe takes a few milliseconds.
std::optional<StartRefusal> sandbox_probe();

}  // namespace vc::shell::gtk
