/*
 * Turns a reason for not starting into user-facing text, then reports it on standard error and in
 * an error dialog. The text is built first by a function that touches no GTK, so both outputs
 * carry the same words. The caller's callback travels with the dialog as heap data of its response
 * handler, which destroys the dialog and then calls it. Nothing here ends the process or runs a
 * main loop; both are left to the caller.
 */
#include "src/shell/gtk/start_refusal.h"

#include <memory>

namespace vc::shell::gtk {
namespace {

// The response code is ignored because the Close button and closing the window both arrive here
// and mean the same. The stored callback must not be empty: calling an empty std::function throws,
// and noexcept turns that into termination.
void on_response(GtkDialog* dialog, gint, gpointer data) noexcept {
  // Taken out first: destroying the dialog frees the stored callback.
  std::function<void()> closed = *static_cast<std::function<void()>*>(data);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  // Runs with the dialog already destroyed, so the callback must not use the window pointer that
  // show_start_refusal returned.
  closed();
}

}  // namespace

StartRefusalText start_refusal_text(const StartRefusal& refusal, std::string_view product_name) {
  const std::string name(product_name);
  switch (refusal.kind) {
    case StartRefusalKind::kProfileInUse:
      return {name + " is already running with this profile.",
              "Another " + name + " process has the profile in " + refusal.detail +
                  " open, and two at once would lose each other's data. Switch to its window, "
                  "or close it and start " + name + " again."};
    // Here detail continues the sentence, so it needs its own verb and no final full stop:
    // "/p/lock cannot be opened" gives "The lock file /p/lock cannot be opened. Make sure ...".
    case StartRefusalKind::kProfileUnusable:
      return {name + " cannot lock its profile.",
              "The lock file " + refusal.detail + ". Make sure the profile folder is yours and "
              "writable, then start " + name + " again."};
    case StartRefusalKind::kSandboxMissing:
      return {name + " cannot start its page sandbox: bubblewrap is not installed.",
              name + " shows web pages only inside the bubblewrap sandbox, which it runs as " +
                  refusal.detail + ". Install bubblewrap (for example: sudo apt install "
                  "bubblewrap), or install the " + name + " package, which brings it."};
    case StartRefusalKind::kBusProxyMissing:
      return {name + " cannot start its page sandbox: xdg-dbus-proxy is not installed.",
              "Sandboxed pages reach the session bus only through xdg-dbus-proxy, which " + name +
                  " runs as " + refusal.detail + ". Install xdg-dbus-proxy (for example: sudo apt "
                  "install xdg-dbus-proxy), or install the " + name + " package, which brings it."};
    case StartRefusalKind::kSandboxCannotRun:
      return {name + " cannot start its page sandbox: bubblewrap does not run.",
              "Running bubblewrap failed: " + refusal.detail + ". Reinstall bubblewrap (for "
              "example: sudo apt install --reinstall bubblewrap), or install the " + name +
                  " package, which brings it."};
    case StartRefusalKind::kNamespacesRefused:
      return {name + " cannot start its page sandbox: this system does not let it create the "
                     "namespaces the sandbox needs.",
              "bubblewrap said: " + refusal.detail + ". Systems that restrict unprivileged user "
              "namespaces (Ubuntu 23.10 and later do by default) let a program make them only "
              "under an AppArmor profile of its own: install the " + name + " package, which "
              "carries that profile. Elsewhere, allow user namespaces (the sysctl "
              "user.max_user_namespaces must not be 0)."};
  }
  // Reached only when kind holds none of the values above. The switch has no default, so compilers
  // can warn when a new kind lacks a case.
  return {name + " cannot start.", refusal.detail};
}

GtkWindow* show_start_refusal(const StartRefusal& refusal, const std::string& product_name,
                              std::function<void()> closed) {
  const StartRefusalText text = start_refusal_text(refusal, product_name);
  g_printerr("vellumcove: %s %s\n", text.headline.c_str(), text.remedy.c_str());
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_CLOSE, "%s", text.headline.c_str());
  // The text goes in as an argument, not as the format, because detail may hold a percent sign, as
  // in a folder named "50%s".
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                           text.remedy.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), product_name.c_str());
  // The user may want to copy the text into a search or a bug report.
  GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
  // (transfer container): the list is ours, the children are the box's.
  g_autoptr(GList) labels = gtk_container_get_children(GTK_CONTAINER(area));
  // The secondary text must be set before this walk, or its label would not be made selectable.
  for (GList* item = labels; item; item = item->next) {
    if (GTK_IS_LABEL(item->data)) gtk_label_set_selectable(GTK_LABEL(item->data), TRUE);
  }
  // The callback lives as long as the dialog's handler: freed when the dialog is destroyed.
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_response),
                        new std::function<void()>(std::move(closed)),
                        [](gpointer data, GClosure*) {
                          // Also covers a dialog destroyed without any response: the callback is
                          // then freed without being called.
                          delete static_cast<std::function<void()>*>(data);
                        },
                        G_CONNECT_DEFAULT);
  // Returns at once, without waiting for an answer; the response arrives only while the main loop
  // runs.
  gtk_widget_show_all(dialog);
  return GTK_WINDOW(dialog);
}

}  // namespace vc::shell::gtk
