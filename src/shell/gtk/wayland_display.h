// Making the Wayland display reachable from the engine's web processes. libwayland takes
// WAYLAND_DISPLAY either as a socket name inside $XDG_RUNTIME_DIR or as an absolute path, but the
// engine's sandbox binds only $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY into a web process: with an
// absolute name the web process finds no display and the shell ends before any window opens.
// So before GTK and the engine start, an absolute name becomes one relative to the runtime
// folder: its remainder when the socket lies inside that folder, or else the name of a symbolic
// link to the socket in a folder of the shell's own there (mode 0700, inside the runtime folder,
// which is the user's alone), removed when the shell ends. The socket itself is not moved or
// opened to anyone else. Programs the shell starts (a browser, the application of a downloaded
// file) get the name the shell was given, since they may outlive the link.
#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vc::shell::gtk {

// What to do with WAYLAND_DISPLAY, decided from its value and XDG_RUNTIME_DIR's (empty when
// unset). Pure: touches nothing.
struct WaylandDisplayPlan {
  enum class Action {
    kKeep,      // nothing to change: unset, already relative, or no absolute runtime folder to
                // be relative to (libwayland and the engine then fail alike, as without us)
    kRelative,  // set WAYLAND_DISPLAY to `name`, the socket's path inside the runtime folder
    kLink,      // link to the socket (`name` is its absolute path) from a folder of our own
  };
  Action action;
  std::string name;
};
WaylandDisplayPlan plan_wayland_display(std::string_view display, std::string_view runtime_dir);

// The symbolic link of the kLink case, made in a new private folder under runtime_dir; the
// destructor removes the link and the folder. UI thread, before GTK starts.
class WaylandDisplayLink {
 public:
  // nullopt (with the reason on stderr) when the folder or link cannot be made.
  static std::optional<WaylandDisplayLink> make(const std::string& runtime_dir,
                                                const std::string& socket);
  WaylandDisplayLink(WaylandDisplayLink&& other) noexcept;
  WaylandDisplayLink& operator=(WaylandDisplayLink&& other) noexcept;
  ~WaylandDisplayLink();

  // The link's name relative to the runtime folder, for WAYLAND_DISPLAY.
  const std::string& name() const { return name_; }

 private:
  WaylandDisplayLink(std::string folder, std::string link, std::string name);
  std::string folder_;
  std::string link_;
  std::string name_;
};

// Applies the plan for the current environment: sets WAYLAND_DISPLAY, and returns the link to
// keep for as long as web processes may start (none when no link was needed or it failed). UI
// thread, once, before GTK starts and before any program is launched.
std::optional<WaylandDisplayLink> make_wayland_display_reachable();

// A launch context for a program the shell starts: it carries the WAYLAND_DISPLAY the shell was
// given where make_wayland_display_reachable changed it, and nothing else. (transfer full) Any
// thread.
GAppLaunchContext* new_launch_context();

}  // namespace vc::shell::gtk
