// Keeps a window's size, maximized state and (on X11) position between runs, in a small key file
// (window_state.h) under the user's state folder. The file is read once, before the window is
// shown, and written once, when the window is destroyed; in between the placement only follows
// the window's configure and state events in memory.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "src/shell/window.h"
#include "src/shell/window_state.h"

namespace vc::shell::gtk {

class WindowPlacement {
 public:
  // Reads the file at path (a missing one is the first run; one that cannot be used is ignored,
  // with one line on standard error) and gives window, not yet shown, the size, position and
  // maximized state that fit the monitors there are now; options gives the fallback and the
  // minimum size. window must outlive the placement. UI thread.
  WindowPlacement(GtkWindow* window, std::string path, const WindowOptions& options);
  WindowPlacement(const WindowPlacement&) = delete;
  WindowPlacement& operator=(const WindowPlacement&) = delete;

  // The window's configure and state events, from its host. UI thread.
  void configured();
  void state_changed(GdkWindowState state);

  // Writes what the window was when it closed; a failure is one line on standard error. UI
  // thread, once, as the window is destroyed.
  void save() const;

 private:
  GtkWindow* window_;  // (transfer none): owned by the host
  std::string path_;
  // Whether the windowing system lets a program place its windows (X11 does, Wayland does not).
  bool positions_ = false;
  // The size and position the window last had while neither maximized nor full screen, and
  // whether it is maximized now.
  WindowState kept_;
};

// The file that keeps the window labelled label: "<label>-window.ini" in the application's folder
// under $XDG_STATE_HOME (~/.local/state). Empty for a label that is not a plain name (letters,
// digits, "-", "_"): such a window is not remembered.
std::string window_state_path(const std::string& app_id, const std::string& label);

}  // namespace vc::shell::gtk
