// Turns the GTK window's and the web view's signals into the layer's window events, close requests
// and document commits, for one window.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/shell/gtk/signal_connection.h"
#include "src/shell/window.h"

namespace vc::shell::gtk {

class WindowEventSource {
 public:
  // Reads window and view, whose signals and the default GtkSettings' reach it through its host.
  // options must outlive the source, and the source must be destroyed before the window and the
  // view.
  // documents counts the view's committed top-level documents; it is raised before
  // on_document_committed is called.
  WindowEventSource(GtkWindow* window, WebKitWebView* view, const WindowOptions& options,
                    std::shared_ptr<std::atomic<uint64_t>> documents);
  WindowEventSource(const WindowEventSource&) = delete;
  WindowEventSource& operator=(const WindowEventSource&) = delete;

  // The destroyed event; called by the window's owner when GTK destroys the window.
  void window_destroyed();

  // The window's, the view's and the settings' events, from the host; UI thread only.
  // delete_requested: TRUE when the layer keeps the window open. The drag events only watch the
  // drags the web view receives as a drop target of its own (the file list arrives with the data
  // it requests for itself).
  void configured();
  void focus_changed(bool focused);
  gboolean delete_requested();
  void scale_changed();
  void theme_setting_changed();
  void load_changed(WebKitLoadEvent event);
  void drag_motion(GdkDragContext* context, int x, int y);
  void drag_data_received(GdkDragContext* context, GtkSelectionData* data);
  void drag_left(GdkDragContext* context);
  // Answers the local files of the drop (none when it is not a drop of files onto the view).
  std::vector<std::string> drag_dropped(GdkDragContext* context, int x, int y);
  void drag_leave_settled();

 private:
  void emit(WindowEvent event) const;
  PhysicalSize inner_size() const;
  PhysicalPosition view_position(int x, int y) const;
  void finish_leave();
  void end_drag();
  Theme desktop_theme() const;

  GtkWindow* window_;     // (transfer none): owned by the host
  WebKitWebView* view_;   // (transfer none): owned by the host
  const WindowOptions& options_;
  std::shared_ptr<std::atomic<uint64_t>> documents_;
  std::optional<PhysicalSize> size_;
  std::optional<PhysicalPosition> position_;
  Theme theme_;
  // The file drag over the web view, if any: its context (compared, never dereferenced), whether
  // enter was raised (it waits for the file list), the files and the last pointer position.
  const GdkDragContext* drag_ = nullptr;
  bool drag_entered_ = false;
  std::vector<std::string> drag_paths_;
  PhysicalPosition drag_position_;
  // GTK reports a leave just before every drop; the leave is raised only if no drop follows.
  SourceId drag_leave_;
};

// Brings window to the front if it is visible, not minimised and not already active. UI thread.
void present_window(GtkWindow* window);

}  // namespace vc::shell::gtk
