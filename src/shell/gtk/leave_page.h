// Leaving a page with unsaved input. Closing the window first runs the page's beforeunload
// handlers (webkit_web_view_try_close); when the page asks to stay, the engine's "leave page?"
// question comes as a script dialog, which the user answers in a native dialog: Leave closes the
// window, Stay keeps the window and the page as they are. The same question answers a reload or
// navigation away from such a page.
//
// Close requests that the window events' listener keeps open never reach this guard: it
// handles "delete-event" after that listener and only when the listener let the close go on.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "src/shell/gtk/signal_connection.h"

namespace vc::shell::gtk {

class LeavePageGuard {
 public:
  // window and view must outlive the guard. Connect it after every other "delete-event" handler
  // of the window.
  LeavePageGuard(GtkWindow* window, WebKitWebView* view);
  LeavePageGuard(const LeavePageGuard&) = delete;
  LeavePageGuard& operator=(const LeavePageGuard&) = delete;

  // Entry points for the trampolines; UI thread only.
  gboolean close_requested();
  void page_allows_close();
  gboolean script_dialog(WebKitScriptDialog* dialog);

 private:
  GtkWindow* window_;    // (transfer none): owned by the host
  WebKitWebView* view_;  // (transfer none): owned by the host
  bool asked_page_ = false;  // a close request has asked the page before
  SignalConnection delete_;
  SignalConnection close_;
  SignalConnection script_dialog_;
};

}  // namespace vc::shell::gtk
