// The window's print dialog, shown without blocking anything.
//
// Why not the engine's own: its print dialog (webkit_print_operation_run_dialog, which is also
// what it runs for a page's print() when nobody handles the view's "print" signal) is modal and
// runs a main loop of its own until it is answered. While it runs, GTK hands the window no close
// request (the dialog's grab holds them back), and a page that calls print() again as soon as it
// returns gets the next dialog at once: the user can never close the window. This dialog is a
// plain transient window with a "response" handler; the main loop stays the application's, and a
// close request for the window goes the usual way (the dialog is destroyed with its window).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

#include "src/shell/gtk/gobject_ref.h"
#include "src/shell/gtk/signal_connection.h"

namespace vc::shell::gtk {

class PrintDialog {
 public:
  // Shows the dialog for operation over parent, which must outlive this object or destroy the
  // dialog with it. on_answered(printed) runs once, when the user answers (print, cancel, or the
  // dialog's own close); not when the dialog goes with its window or with this object. It may
  // delete this object. UI thread only.
  PrintDialog(GtkWindow* parent, WebKitPrintOperation* operation,
              std::function<void(bool printed)> on_answered);
  ~PrintDialog();
  PrintDialog(const PrintDialog&) = delete;
  PrintDialog& operator=(const PrintDialog&) = delete;

  // Brings the open dialog to the front.
  void present();

  // For the trampoline: the user's answer.
  void answered(gint response);

 private:
  GObjectRef<WebKitPrintOperation> operation_;
  GObjectRef<GtkWidget> dialog_;
  std::function<void(bool)> on_answered_;
  SignalConnection response_;
};

}  // namespace vc::shell::gtk
