#include "src/shell/gtk/leave_page.h"

#include "src/shell/gtk/ui_thread.h"

namespace vc::shell::gtk {

struct LeavePageGuard::CloseRequest {
  enum class Step {
    kNone,    // no close under way: a "close" now is the page's own window.close()
    kAsked,   // the page's handlers were asked to let the window go
    kHeld,    // the engine reported the page closed; checking that the page had its say
    kStayed,  // the user chose Stay; checking that the engine has taken the page's answer
  };
  enum class Question { kNone, kOpen, kLeave };
  GtkWindow* window;      // null once the guard is gone
  WebKitWebView* view;    // null once the guard is gone
  Step step = Step::kNone;
  Question question = Question::kNone;  // the page's question to the user during this close
  bool in_try_close = false;            // the engine is inside webkit_web_view_try_close
  unsigned serial = 0;                  // counts the close requests
};

namespace {

using CloseRequest = LeavePageGuard::CloseRequest;
using Step = CloseRequest::Step;
using Question = CloseRequest::Question;
using HeldRequest = std::shared_ptr<CloseRequest>;

// Destroys the request's window, unless it is already gone. Destroying it deletes the host and
// the guard.
void close_window(const CloseRequest& request) {
  if (request.window) gtk_widget_destroy(GTK_WIDGET(request.window));
}

// How long the page may take over its handlers once the engine has reported the close: a page
// that has not answered by then does not answer at all, and the window goes as the engine meant.
constexpr guint kPageAnswerLimitMs = 5000;

// A check on the page for one close request (the request's serial when it started).
struct PageCheck {
  HeldRequest request;
  unsigned serial;
};

// Closes the window when the check's close request is still held and the page has not asked.
void close_if_unasked(const PageCheck& check) {
  const CloseRequest& request = *check.request;
  if (request.serial == check.serial && request.step == Step::kHeld &&
      request.question == Question::kNone) {
    close_window(request);
  }
}

// The check on the page finished (or failed: no page, no process, the view gone). The page's
// answer to the close request reached the engine before this result did.
void on_page_checked(GObject* view, GAsyncResult* result, gpointer data) noexcept {
  std::unique_ptr<PageCheck> check(static_cast<PageCheck*>(data));
  // (transfer full); the value itself does not matter
  if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result,
                                                                   nullptr)) {
    g_object_unref(value);
  }
  CloseRequest& request = *check->request;
  if (request.serial == check->serial && request.step == Step::kStayed) {
    request.step = Step::kNone;  // no late "close" of this request can come any more
    return;
  }
  close_if_unasked(*check);  // the page let the window go without asking
}

gboolean on_page_answer_limit(gpointer data) noexcept {
  close_if_unasked(*static_cast<PageCheck*>(data));
  return G_SOURCE_REMOVE;
}

// Runs a script in the page whose result comes only after the page has handled everything the
// engine sent it before, the close request included.
void check_page(const HeldRequest& request) {
  if (!request->view) return;
  webkit_web_view_evaluate_javascript(request->view, "0", -1, nullptr, nullptr, nullptr,
                                      on_page_checked, new PageCheck{request, request->serial});
}

// The engine's question, held until the user answers it. The native dialog owns it: it is
// answered (Stay unless the user chose Leave) and released when the dialog goes, whichever way.
struct PendingQuestion {
  WebKitScriptDialog* dialog;  // one reference of ours (webkit_script_dialog_ref)
  HeldRequest request;
  bool leave = false;
};

void answer_question(gpointer data) noexcept {
  std::unique_ptr<PendingQuestion> question(static_cast<PendingQuestion*>(data));
  webkit_script_dialog_confirm_set_confirmed(question->dialog, question->leave);
  webkit_script_dialog_close(question->dialog);
  webkit_script_dialog_unref(question->dialog);
  CloseRequest& request = *question->request;
  if (request.question != Question::kOpen) return;  // a reload's or a navigation's question
  switch (request.step) {
    case Step::kAsked:
      // The engine takes the answer from the page: "close" follows Leave. After Stay it may
      // still give up waiting and report a "close", until the check says the answer is in.
      if (question->leave) {
        request.question = Question::kLeave;
      } else {
        request.step = Step::kStayed;
        check_page(question->request);
      }
      return;
    case Step::kHeld:
      // The engine reported the close before the page asked and does not report it twice: the
      // answer decides here. The window goes from the main loop, not from inside the dialog's
      // own destruction.
      request.step = Step::kNone;
      // (The request holds the window only until the guard goes, so this holds no stale pointer.)
      if (question->leave) post_to_ui([request = question->request] { close_window(*request); });
      return;
    case Step::kNone:
    case Step::kStayed:
      return;
  }
}

void on_question_response(GtkDialog* native, gint response, gpointer data) noexcept {
  static_cast<PendingQuestion*>(data)->leave = response == GTK_RESPONSE_ACCEPT;
  gtk_widget_destroy(GTK_WIDGET(native));  // answers through answer_question
}

}  // namespace

LeavePageGuard::LeavePageGuard(GtkWindow* window, WebKitWebView* view)
    : window_(window), view_(view), request_(std::make_shared<CloseRequest>()) {
  request_->window = window;
  request_->view = view;
}

LeavePageGuard::~LeavePageGuard() {
  request_->window = nullptr;
  request_->view = nullptr;
}

gboolean LeavePageGuard::close_requested() {
  // Asked again while the page does not answer: it cannot run its handlers, and a window that
  // never closed would be worse than losing its input; the default handler destroys the window.
  // The first request always asks the page, as a page that is only slow for a moment (a busy
  // machine) is reported as not answering too.
  if (asked_page_ && !webkit_web_view_get_is_web_process_responsive(view_)) return FALSE;
  // Asked again while the page is still being checked, before it has asked anything: the user
  // insists, and the engine has already let the window go.
  if (request_->step == Step::kHeld && request_->question == Question::kNone) return FALSE;
  asked_page_ = true;
  const HeldRequest request = request_;  // outlives this guard if the window goes in try_close
  request->step = Step::kAsked;
  request->question = Question::kNone;
  ++request->serial;
  // The engine emits "close" when the page lets the window go; at once, inside this call, when no
  // page or process is there to ask, and then the window is already gone.
  request->in_try_close = true;
  webkit_web_view_try_close(view_);
  request->in_try_close = false;
  return TRUE;
}

void LeavePageGuard::page_allows_close() {
  CloseRequest& request = *request_;
  switch (request.step) {
    case Step::kAsked:
      if (request.in_try_close || request.question == Question::kLeave) break;
      // The page answered, or the engine stopped waiting for it: the check tells which. With a
      // question open, its answer decides.
      request.step = Step::kHeld;
      if (request.question == Question::kNone) {
        check_page(request_);
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, kPageAnswerLimitMs, on_page_answer_limit,
            new PageCheck{request_, request.serial},
            [](gpointer check) noexcept { delete static_cast<PageCheck*>(check); });
      }
      return;
    case Step::kHeld:
    case Step::kStayed:
      return;  // the engine's report for a request that is already being decided
    case Step::kNone:
      break;  // the page's own window.close()
  }
  // NOTE: destroying the window deletes the host and this guard; nothing may follow this call.
  close_window(request);
}

gboolean LeavePageGuard::script_dialog(WebKitScriptDialog* dialog) {
  if (webkit_script_dialog_get_dialog_type(dialog) !=
      WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    return FALSE;  // alert, confirm and prompt keep the engine's own handling
  }
  if (request_->step == Step::kAsked || request_->step == Step::kHeld) {
    request_->question = Question::kOpen;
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
  auto* question = new PendingQuestion{webkit_script_dialog_ref(dialog), request_};
  g_object_set_data_full(G_OBJECT(native), "vc-leave-question", question, answer_question);
  g_signal_connect(native, "response", G_CALLBACK(on_question_response), question);
  gtk_widget_show_all(native);
  return TRUE;  // answered later, by the native dialog
}

}  // namespace vc::shell::gtk
