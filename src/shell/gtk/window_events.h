// Turns the GTK window's and the web view's signals into the layer's window events, close requests
// and document commits, for one window.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>

#include "src/shell/gtk/signal_connection.h"
#include "src/shell/window.h"

namespace vc::shell::gtk {

class WindowEventSource {
 public:
  // Connects to window, view and the default GtkSettings. options must outlive the source, and
  // the source must be destroyed before the window and the view.
  WindowEventSource(GtkWindow* window, WebKitWebView* view, const WindowOptions& options);
  WindowEventSource(const WindowEventSource&) = delete;
  WindowEventSource& operator=(const WindowEventSource&) = delete;

  // The destroyed event; called by the window's owner when GTK destroys the window.
  void window_destroyed();

  // Engine-facing entry points for the trampolines; UI thread only.
  void configured();
  void focus_changed(bool focused);
  gboolean delete_requested();
  void scale_changed();
  void theme_setting_changed();
  void load_changed(WebKitLoadEvent event);

 private:
  void emit(WindowEvent event) const;
  PhysicalSize inner_size() const;
  Theme desktop_theme() const;

  GtkWindow* window_;     // (transfer none): owned by the host
  WebKitWebView* view_;   // (transfer none): owned by the host
  const WindowOptions& options_;
  std::optional<PhysicalSize> size_;
  std::optional<PhysicalPosition> position_;
  Theme theme_;
  SignalConnection configure_;
  SignalConnection focus_in_;
  SignalConnection focus_out_;
  SignalConnection delete_;
  SignalConnection scale_;
  SignalConnection prefer_dark_;
  SignalConnection theme_name_;
  SignalConnection load_changed_;
};

// Brings window to the front if it is visible, not minimised and not already active. UI thread.
void present_window(GtkWindow* window);

}  // namespace vc::shell::gtk
