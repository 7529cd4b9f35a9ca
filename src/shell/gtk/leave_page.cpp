#include "src/shell/gtk/leave_page.h"

#include "src/shell/gtk/gobject_ref.h"
#include "src/shell/gtk/ui_thread.h"

namespace vc::shell::gtk {

struct LeavePageGuard::Shared {
  CloseRequest request;
  // Null once the guard is gone; the request has been told then and returns nothing more.
  LeavePageGuard* guard;
};

namespace {

using Kind = CloseRequest::Action::Kind;
using Shared = LeavePageGuard::Shared;

// Carries out what the request returned for an event that may come after the guard has gone.
void deliver(Shared& shared, const CloseRequest::Actions& actions) {
  if (shared.guard) shared.guard->apply(actions);
}

// How long the page may take over its handlers once the engine has reported the close: a page
// that has not answered by then does not answer at all, and the window goes as the engine meant.
constexpr guint kPageAnswerLimitMs = 5000;

// The answer limit of one close request. The guard owns the source, so the guard outlives it.
struct AnswerLimit {
  LeavePageGuard* guard;
  unsigned request;
};

gboolean on_page_answer_limit(gpointer data) noexcept {
  const AnswerLimit& limit = *static_cast<AnswerLimit*>(data);
  limit.guard->answer_limit_over(limit.request);
  return G_SOURCE_REMOVE;
}

// A check on the page for one close request.
struct PageCheck {
  std::shared_ptr<Shared> shared;
  unsigned request;
};

// The check on the page finished (or failed: no page, no process, the view gone). The page's
// answer to the close request reached the engine before this result did.
void on_page_checked(GObject* view, GAsyncResult* result, gpointer data) noexcept {
  std::unique_ptr<PageCheck> check(static_cast<PageCheck*>(data));
  // (transfer full); the value itself does not matter
  if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result,
                                                                   nullptr)) {
    g_object_unref(value);
  }
  deliver(*check->shared, check->shared->request.page_checked(check->request));
}

// The engine's question, held until the user answers it. The native dialog owns it: it is
// answered (Stay unless the user chose Leave) and released when the dialog goes, whichever way.
struct PendingQuestion {
  WebKitScriptDialog* dialog;  // one reference of ours (webkit_script_dialog_ref)
  std::shared_ptr<Shared> shared;
  std::optional<unsigned> request;  // the close request it belongs to, if any
  bool leave = false;
};

void answer_question(gpointer data) noexcept {
  std::unique_ptr<PendingQuestion> question(static_cast<PendingQuestion*>(data));
  webkit_script_dialog_confirm_set_confirmed(question->dialog, question->leave);
  webkit_script_dialog_close(question->dialog);
  webkit_script_dialog_unref(question->dialog);
  Shared& shared = *question->shared;
  deliver(shared, shared.request.question_answered(question->request, question->leave));
}

void on_question_response(GtkDialog* native, gint response, gpointer data) noexcept {
  static_cast<PendingQuestion*>(data)->leave = response == GTK_RESPONSE_ACCEPT;
  gtk_widget_destroy(GTK_WIDGET(native));  // answers through answer_question
}

}  // namespace

LeavePageGuard::LeavePageGuard(GtkWindow* window, WebKitWebView* view,
                               std::function<bool()> listener_keeps_window)
    : window_(window),
      view_(view),
      listener_keeps_window_(std::move(listener_keeps_window)),
      shared_(std::make_shared<Shared>(Shared{.request = {}, .guard = this})) {}

LeavePageGuard::~LeavePageGuard() {
  shared_->request.window_gone();
  shared_->guard = nullptr;
}

gboolean LeavePageGuard::close_requested() {
  const bool responsive = webkit_web_view_get_is_web_process_responsive(view_);
  return apply(shared_->request.close_requested(responsive)) ? FALSE : TRUE;
}

void LeavePageGuard::page_closed(bool top_document_own) {
  apply(shared_->request.engine_closed(top_document_own));
}

void LeavePageGuard::run_requested_close() {
  if (!shared_->request.requested_close_runs() || listener_keeps_window_()) return;
  gtk_widget_destroy(GTK_WIDGET(window_));  // and this guard with it
}

void LeavePageGuard::answer_limit_over(unsigned request) {
  answer_limit_.release();  // the source ends as this returns
  apply(shared_->request.answer_limit_over(request));
}

bool LeavePageGuard::apply(const CloseRequest::Actions& actions) {
  // Destroying the window deletes the host and this guard: what follows checks that it lives.
  const std::shared_ptr<Shared> shared = shared_;
  bool let_close = false;
  for (const CloseRequest::Action& action : actions) {
    if (!shared->guard) break;
    switch (action.kind) {
      case Kind::kLetClose: let_close = true; break;
      case Kind::kTryClose:
        webkit_web_view_try_close(view_);
        shared->request.try_close_returned();
        break;
      case Kind::kCheckPage: check_page(action.serial); break;
      case Kind::kStartAnswerLimit:
        answer_limit_ = SourceId(g_timeout_add_full(
            G_PRIORITY_DEFAULT, kPageAnswerLimitMs, on_page_answer_limit,
            new AnswerLimit{this, action.serial},
            [](gpointer limit) noexcept { delete static_cast<AnswerLimit*>(limit); }));
        break;
      case Kind::kCancelAnswerLimit: answer_limit_.reset(); break;
      case Kind::kCloseWindow: gtk_widget_destroy(GTK_WIDGET(window_)); break;
      case Kind::kCloseWindowLater:
        // From the main loop, not from inside the question dialog's own destruction.
        post_to_ui([window = WeakObjectRef(window_)] {
          if (auto alive = window.lock<GtkWindow>()) gtk_widget_destroy(GTK_WIDGET(alive.get()));
        });
        break;
      case Kind::kRequestClose:
        // From the main loop, as the user's close comes, not from inside the engine's "close".
        post_to_ui([shared] {
          if (shared->guard) shared->guard->run_requested_close();
        });
        break;
      case Kind::kRefusePageClose:
        // Said for the first of a run only: a page may call it in a loop.
        if (refusals_.event("", BurstLimit::Clock::now()) == BurstLimit::Verdict::kAdmit) {
          g_printerr("vellumcove: a page that is not the app's own called window.close(); the "
                     "window stays\n");
        }
        break;
    }
  }
  return let_close;
}

// Runs a script in the page whose result comes only after the page has handled everything the
// engine sent it before, the close request included.
void LeavePageGuard::check_page(unsigned request) {
  webkit_web_view_evaluate_javascript(view_, "0", -1, nullptr, nullptr, nullptr, on_page_checked,
                                      new PageCheck{shared_, request});
}

gboolean LeavePageGuard::script_dialog(WebKitScriptDialog* dialog) {
  if (webkit_script_dialog_get_dialog_type(dialog) !=
      WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    return FALSE;  // alert, confirm and prompt keep the engine's own handling
  }
  const std::optional<unsigned> request = shared_->request.question_opened();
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
  // The dialog's lifetime owns the question: whenever the dialog is destroyed (an answer, Escape,
  // its close box, or the window going), the engine gets its answer exactly once.
  auto* question = new PendingQuestion{webkit_script_dialog_ref(dialog), shared_, request};
  g_object_set_data_full(G_OBJECT(native), "vc-leave-question", question, answer_question);
  g_signal_connect(native, "response", G_CALLBACK(on_question_response), question);
  gtk_widget_show_all(native);
  return TRUE;  // answered later, by the native dialog
}

}  // namespace vc::shell::gtk
