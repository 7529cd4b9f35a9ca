#include "src/shell/gtk/close_request.h"

namespace vc::shell::gtk {

using Kind = CloseRequest::Action::Kind;

CloseRequest::Actions CloseRequest::close_requested(bool web_process_responsive) {
  // The window is going already (a Leave closing it from the main loop): nothing to ask.
  if (step_ == Step::kClosing) return {{Kind::kLetClose}};
  // Asked again while the page does not answer: it cannot run its handlers, and a window that
  // never closed would be worse than losing its input. The first request always asks the page,
  // as a page that is only slow for a moment (a busy machine) is reported as not answering too.
  // Asked again while the page is still being checked, before it has asked anything: the user
  // insists, and the engine has already let the window go.
  if ((asked_page_ && !web_process_responsive) ||
      (step_ == Step::kHeld && question_ == Question::kNone)) {
    step_ = Step::kClosing;
    return {{Kind::kLetClose}};
  }
  Actions actions;
  if (answer_limit_) {  // the request it ran for is over
    answer_limit_ = false;
    actions.push_back({Kind::kCancelAnswerLimit});
  }
  asked_page_ = true;
  step_ = Step::kAsked;
  question_ = Question::kNone;
  ++serial_;
  // The engine emits "close" when the page lets the window go; at once, inside the call, when no
  // page or process is there to ask.
  in_try_close_ = true;
  actions.push_back({Kind::kTryClose});
  return actions;
}

void CloseRequest::try_close_returned() { in_try_close_ = false; }

CloseRequest::Actions CloseRequest::engine_closed(bool top_document_own) {
  switch (step_) {
    case Step::kAsked:
      if (in_try_close_ || question_ == Question::kLeave) break;
      // The page answered, or the engine stopped waiting for it: the check tells which. With a
      // question open, its answer decides.
      step_ = Step::kHeld;
      if (question_ != Question::kNone) return {};
      answer_limit_ = true;
      return {{Kind::kCheckPage, serial_}, {Kind::kStartAnswerLimit, serial_}};
    case Step::kHeld:
    case Step::kStayed:
    case Step::kClosing:
      return {};  // the engine's report for a request that is already being decided
    case Step::kNone:
      // The page's own window.close(). A page calls it as often as it likes: one request at a
      // time.
      if (!top_document_own) return {{Kind::kRefusePageClose}};
      if (close_requested_) return {};
      close_requested_ = true;
      return {{Kind::kRequestClose}};
  }
  step_ = Step::kClosing;
  return {{Kind::kCloseWindow}};
}

bool CloseRequest::requested_close_runs() {
  close_requested_ = false;
  return step_ == Step::kNone;
}

std::optional<unsigned> CloseRequest::question_opened() {
  if (step_ != Step::kAsked && step_ != Step::kHeld) return std::nullopt;
  question_ = Question::kOpen;
  return serial_;
}

CloseRequest::Actions CloseRequest::question_answered(std::optional<unsigned> request, bool leave) {
  if (request != serial_ || question_ != Question::kOpen) return {};
  switch (step_) {
    case Step::kAsked:
      // The engine takes the answer from the page: "close" follows Leave. After Stay it may
      // still give up waiting and report a "close", until the check says the answer is in.
      if (leave) {
        question_ = Question::kLeave;
        return {};
      }
      step_ = Step::kStayed;
      return {{Kind::kCheckPage, serial_}};
    case Step::kHeld: {
      // The engine reported the close before the page asked and does not report it twice: the
      // answer decides here, and the request is over either way.
      Actions actions;
      if (answer_limit_) {
        answer_limit_ = false;
        actions.push_back({Kind::kCancelAnswerLimit});
      }
      step_ = leave ? Step::kClosing : Step::kNone;
      if (leave) actions.push_back({Kind::kCloseWindowLater});
      return actions;
    }
    case Step::kNone:
    case Step::kStayed:
    case Step::kClosing:
      return {};
  }
  return {};
}

CloseRequest::Actions CloseRequest::page_checked(unsigned request) {
  if (request != serial_) return {};
  if (step_ == Step::kStayed) {
    step_ = Step::kNone;  // no late "close" of this request can come any more
    return {};
  }
  return close_if_unasked();  // the page let the window go without asking
}

CloseRequest::Actions CloseRequest::answer_limit_over(unsigned request) {
  if (request != serial_ || !answer_limit_) return {};
  answer_limit_ = false;
  return close_if_unasked();
}

void CloseRequest::window_gone() {
  step_ = Step::kClosing;
  answer_limit_ = false;  // it goes with the guard
}

CloseRequest::Actions CloseRequest::close_if_unasked() {
  if (step_ != Step::kHeld || question_ != Question::kNone) return {};
  step_ = Step::kClosing;
  return {{Kind::kCloseWindow}};
}

}  // namespace vc::shell::gtk
