#include "src/shell/gtk/leave_page.h"

namespace vc::shell::gtk {
namespace {

LeavePageGuard* guard(gpointer data) { return static_cast<LeavePageGuard*>(data); }

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) noexcept {
  return guard(data)->close_requested();
}

void on_close(WebKitWebView*, gpointer data) noexcept { guard(data)->page_allows_close(); }

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) noexcept {
  return guard(data)->script_dialog(dialog);
}

// The engine's question, held until the user answers it. The native dialog owns it: it is
// answered (Stay unless the user chose Leave) and released when the dialog goes, whichever way.
struct PendingQuestion {
  WebKitScriptDialog* dialog;  // one reference of ours (webkit_script_dialog_ref)
  bool leave = false;
};

void answer_question(gpointer data) noexcept {
  auto* question = static_cast<PendingQuestion*>(data);
  webkit_script_dialog_confirm_set_confirmed(question->dialog, question->leave);
  webkit_script_dialog_close(question->dialog);
  webkit_script_dialog_unref(question->dialog);
  delete question;
}

void on_question_response(GtkDialog* native, gint response, gpointer data) noexcept {
  static_cast<PendingQuestion*>(data)->leave = response == GTK_RESPONSE_ACCEPT;
  gtk_widget_destroy(GTK_WIDGET(native));  // answers through answer_question
}

}  // namespace

LeavePageGuard::LeavePageGuard(GtkWindow* window, WebKitWebView* view)
    : window_(window), view_(view) {
  delete_ = SignalConnection(window_, "delete-event", G_CALLBACK(on_delete), this);
  close_ = SignalConnection(view_, "close", G_CALLBACK(on_close), this);
  script_dialog_ = SignalConnection(view_, "script-dialog", G_CALLBACK(on_script_dialog), this);
}

gboolean LeavePageGuard::close_requested() {
  // Asked again while the page does not answer: it cannot run its handlers, and a window that
  // never closed would be worse than losing its input; the default handler destroys the window.
  // The first request always asks the page, as a page that is only slow for a moment (a busy
  // machine) is reported as not answering too.
  if (asked_page_ && !webkit_web_view_get_is_web_process_responsive(view_)) return FALSE;
  asked_page_ = true;
  // The engine emits "close" when the page lets the window go (at once when no page or process
  // is there to ask); until then the window stays.
  webkit_web_view_try_close(view_);
  return TRUE;
}

void LeavePageGuard::page_allows_close() {
  // NOTE: destroying the window deletes the host and this guard; nothing may follow this call.
  gtk_widget_destroy(GTK_WIDGET(window_));
}

gboolean LeavePageGuard::script_dialog(WebKitScriptDialog* dialog) {
  if (webkit_script_dialog_get_dialog_type(dialog) !=
      WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    return FALSE;  // alert, confirm and prompt keep the engine's own handling
  }
  // The page's own message is not shown: engines ignore it, as a hostile page could use it to
  // mislead.
  GtkWidget* native = gtk_message_dialog_new(
      window_, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "Leave this page?");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(native),
                                           "Changes you made may not be saved.");
  gtk_window_set_title(GTK_WINDOW(native), g_get_application_name());
  gtk_dialog_add_buttons(GTK_DIALOG(native), "_Stay", GTK_RESPONSE_CANCEL, "_Leave",
                         GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(native), GTK_RESPONSE_ACCEPT);
  // The dialog's data owns the question: whenever the dialog is destroyed (an answer, Escape,
  // its close box, or the window going), the engine gets its answer exactly once.
  auto* question = new PendingQuestion{webkit_script_dialog_ref(dialog)};
  g_object_set_data_full(G_OBJECT(native), "vc-leave-question", question, answer_question);
  g_signal_connect(native, "response", G_CALLBACK(on_question_response), question);
  gtk_widget_show_all(native);
  return TRUE;  // answered later, by the native dialog
}

}  // namespace vc::shell::gtk
