#include "src/shell/gtk/print_dialog.h"

#include <gtk/gtkunixprint.h>

#include <utility>

namespace vc::shell::gtk {
namespace {

void on_response(GtkDialog*, gint response, gpointer dialog) noexcept {
  static_cast<PrintDialog*>(dialog)->answered(response);
}

// In the print system's own words. Nothing else tells the user, as nothing does after the
// engine's own dialog.
void on_print_failed(WebKitPrintOperation*, GError* error, gpointer) noexcept {
  g_printerr("vellumcove: printing failed: %s\n", error ? error->message : "no reason given");
}

// The operation stays alive until the engine has handed the job on ("finished" also follows
// "failed"); nothing else holds it once its dialog is gone.
void on_print_finished(WebKitPrintOperation* operation, gpointer kept) noexcept {
  g_signal_handlers_disconnect_by_data(operation, kept);
  delete static_cast<GObjectRef<WebKitPrintOperation>*>(kept);
}

void print_with(WebKitPrintOperation* operation, GtkPrintUnixDialog* dialog) {
  // (transfer full)
  g_autoptr(GtkPrintSettings) settings = gtk_print_unix_dialog_get_settings(dialog);
  // The printer the user chose is one of the settings; the engine sends the job to it.
  webkit_print_operation_set_print_settings(operation, settings);
  // (transfer none), owned by the dialog; the operation keeps its own reference.
  webkit_print_operation_set_page_setup(operation, gtk_print_unix_dialog_get_page_setup(dialog));
  auto* kept =
      new GObjectRef<WebKitPrintOperation>(GObjectRef<WebKitPrintOperation>::retain(operation));
  g_signal_connect(operation, "finished", G_CALLBACK(on_print_finished), kept);
  g_signal_connect(operation, "failed", G_CALLBACK(on_print_failed), kept);
  webkit_print_operation_print(operation);
}

}  // namespace

PrintDialog::PrintDialog(GtkWindow* parent, WebKitPrintOperation* operation,
                         std::function<void(bool printed)> on_answered)
    : operation_(GObjectRef<WebKitPrintOperation>::retain(operation)),
      on_answered_(std::move(on_answered)) {
  // (transfer none): a new toplevel, which GTK keeps alive until it is destroyed; ours is an
  // extra reference, so the pointer stays valid even after its window took it along.
  dialog_ = GObjectRef<GtkWidget>::retain(gtk_print_unix_dialog_new(nullptr, parent));
  auto* dialog = GTK_PRINT_UNIX_DIALOG(dialog_.get());
  // What the engine lays out itself, as its own dialog offers.
  gtk_print_unix_dialog_set_manual_capabilities(
      dialog, static_cast<GtkPrintCapabilities>(
                  GTK_PRINT_CAPABILITY_NUMBER_UP | GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT |
                  GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_REVERSE |
                  GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE |
                  GTK_PRINT_CAPABILITY_SCALE));
  gtk_print_unix_dialog_set_embed_page_setup(dialog, TRUE);
  // (transfer none) both, or NULL for the defaults; the dialog copies them.
  if (GtkPrintSettings* settings = webkit_print_operation_get_print_settings(operation)) {
    gtk_print_unix_dialog_set_settings(dialog, settings);
  }
  if (GtkPageSetup* setup = webkit_print_operation_get_page_setup(operation)) {
    gtk_print_unix_dialog_set_page_setup(dialog, setup);
  }
  // Not modal: a modal dialog's grab would hold back the window's close request again. It stays
  // over its window and goes with it.
  GtkWindow* window = GTK_WINDOW(dialog_.get());
  gtk_window_set_modal(window, FALSE);
  gtk_window_set_destroy_with_parent(window, TRUE);
  response_ = SignalConnection(dialog_.get(), "response", G_CALLBACK(on_response), this);
  gtk_window_present(window);
}

PrintDialog::~PrintDialog() {
  response_.disconnect();
  // Destroying a widget twice is harmless: it may have gone with its window already.
  gtk_widget_destroy(dialog_.get());
}

void PrintDialog::present() { gtk_window_present(GTK_WINDOW(dialog_.get())); }

void PrintDialog::answered(gint response) {
  if (!on_answered_) return;  // answered already
  // GTK_RESPONSE_OK is the Print button; Cancel, Escape and the dialog's close are the others.
  const bool printed = response == GTK_RESPONSE_OK;
  if (printed) print_with(operation_.get(), GTK_PRINT_UNIX_DIALOG(dialog_.get()));
  gtk_widget_hide(dialog_.get());
  // Last: it may delete this object.
  auto on_answered = std::move(on_answered_);
  on_answered(printed);
}

}  // namespace vc::shell::gtk
