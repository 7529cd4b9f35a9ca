// A window's printing: the user's print key and the page's print(), decided by the window's
// PrintRequests (print_requests.h) and shown in its non-blocking PrintDialog (print_dialog.h).
//
// A page's request is never left to the engine, whose own dialog would block the window's close
// (print_dialog.h). To tell the top-level document's request from a frame's, which the engine
// does not say, the window asks the page (page_question.h, web_process/print_origin.h) whether
// every document in it can script the top-level one; a frame of another origin in the page, or
// no answer, makes the request need the user's activation.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "src/shell/gtk/gobject_ref.h"
#include "src/shell/gtk/print_dialog.h"
#include "src/shell/print_requests.h"
#include "src/shell/user_activation.h"

namespace vc::shell::gtk {

class WindowPrinting {
 public:
  // window, view and activation (the window's, fed by its host) must outlive this object; label
  // names the window in report lines.
  WindowPrinting(GtkWindow* window, WebKitWebView* view, UserActivation& activation,
                 std::string label);
  WindowPrinting(const WindowPrinting&) = delete;
  WindowPrinting& operator=(const WindowPrinting&) = delete;

  // The view's "print" signal: a page asked to print. Always TRUE: the engine shows nothing of
  // its own. UI thread only.
  gboolean page_requested(WebKitPrintOperation* operation);
  // The user's print key: a dialog for the page, or the open one brought to the front.
  void user_requested();

 private:
  void page_attributed(const GObjectRef<WebKitPrintOperation>& operation,
                       PrintRequests::Origin origin);
  void show(WebKitPrintOperation* operation);
  void dropped(PrintRequests::Verdict verdict);

  GtkWindow* window_;    // (transfer none): owned by the host
  WebKitWebView* view_;  // (transfer none): owned by the host
  UserActivation& activation_;
  std::string label_;
  PrintRequests requests_;
  std::unique_ptr<PrintDialog> dialog_;
  // For answers that come after the window is gone.
  std::shared_ptr<WindowPrinting*> self_ = std::make_shared<WindowPrinting*>(this);
};

}  // namespace vc::shell::gtk
