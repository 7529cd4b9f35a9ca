// Leaving a page with unsaved input. Closing the window first runs the page's beforeunload
// handlers (webkit_web_view_try_close); when the page asks to stay, the engine's "leave page?"
// question comes as a script dialog, which the user answers in a native dialog: Leave closes the
// window, Stay keeps the window and the page as they are. The same question answers a reload or
// navigation away from such a page.
//
// The rules of the close request live in CloseRequest (close_request.h); the guard feeds it the
// engine's and the user's events and carries out what it returns: the engine calls, the native
// question, the check on the page, the one timer of the answer limit, and the close that a page's
// own window.close() asks for. The host connects the signals and calls the entry points below.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>

#include "src/shell/burst_limit.h"
#include "src/shell/gtk/close_request.h"
#include "src/shell/gtk/signal_connection.h"

namespace vc::shell::gtk {

class LeavePageGuard {
 public:
  // window and view must outlive the guard. listener_keeps_window: asks the layer's close listener
  // (true: it keeps the window), for a page's own window.close().
  LeavePageGuard(GtkWindow* window, WebKitWebView* view,
                 std::function<bool()> listener_keeps_window);
  ~LeavePageGuard();
  LeavePageGuard(const LeavePageGuard&) = delete;
  LeavePageGuard& operator=(const LeavePageGuard&) = delete;

  // The request and the way back to the guard, shared with the open question and the check on
  // the page, either of which can outlive the guard (the window going takes it).
  struct Shared;

  // Entry points; UI thread only. Each may destroy the window, and with it the guard and its
  // host: nothing may follow a call.
  // The window's "delete-event", once the layer's close listener has let the close go on: FALSE
  // lets the default handler destroy the window.
  gboolean close_requested();
  // The view's "close". top_document_own: whether the view's top-level document is one of the
  // app's own pages.
  void page_closed(bool top_document_own);
  // The view's "script-dialog": TRUE when the guard answers it.
  gboolean script_dialog(WebKitScriptDialog* dialog);
  // For the guard's own callbacks: the answer limit ran out; the close a page asked for starts;
  // carry out what the request returned, in order (true when that lets the window's default close
  // go on).
  void answer_limit_over(unsigned request);
  void run_requested_close();
  bool apply(const CloseRequest::Actions& actions);

 private:
  void check_page(unsigned request);

  GtkWindow* window_;    // (transfer none): owned by the host
  WebKitWebView* view_;  // (transfer none): owned by the host
  std::function<bool()> listener_keeps_window_;
  std::shared_ptr<Shared> shared_;
  // Refused closes of a page: one line on stderr for a run of them.
  BurstLimit refusals_{1, std::chrono::seconds(10)};
  // The answer limit of the request that is held, if one runs.
  SourceId answer_limit_;
};

}  // namespace vc::shell::gtk
