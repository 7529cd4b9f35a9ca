// Leaving a page with unsaved input. Closing the window first runs the page's beforeunload
// handlers (webkit_web_view_try_close); when the page asks to stay, the engine's "leave page?"
// question comes as a script dialog, which the user answers in a native dialog: Leave closes the
// window, Stay keeps the window and the page as they are. The same question answers a reload or
// navigation away from such a page.
//
// The engine also gives up waiting for the page's answer after a short time and reports the page
// as closed; on a loaded machine that happens while the page is still about to ask. So an answer
// that comes after the request went out is checked first: a script run in the page after the
// request only finishes once the page has had its say, and the window closes then unless the page
// asked (in which case the user's answer decides).
//
// The window's host asks the guard about a close request only when the layer's close listener let
// the close go on.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "src/shell/gtk/signal_connection.h"

namespace vc::shell::gtk {

class LeavePageGuard {
 public:
  // window and view must outlive the guard.
  LeavePageGuard(GtkWindow* window, WebKitWebView* view);
  ~LeavePageGuard();
  LeavePageGuard(const LeavePageGuard&) = delete;
  LeavePageGuard& operator=(const LeavePageGuard&) = delete;

  // Where the close request that the guard carries out stands. Shared with the open question and
  // the check on the page, either of which can outlive the guard (the window going takes it).
  struct CloseRequest;

  // The window's and the view's events, from the host; UI thread only.
  gboolean close_requested();
  void page_allows_close();
  gboolean script_dialog(WebKitScriptDialog* dialog);

 private:
  GtkWindow* window_;    // (transfer none): owned by the host
  WebKitWebView* view_;  // (transfer none): owned by the host
  bool asked_page_ = false;  // a close request has asked the page before
  std::shared_ptr<CloseRequest> request_;
};

}  // namespace vc::shell::gtk
