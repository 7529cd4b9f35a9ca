// The window's close request, as the leave-page guard carries it out (leave_page.h): where it
// stands, kept from the engine's and the user's events without touching the window or the view,
// so that its rules can be tested alone. Each event returns what the caller is to do, in order.
//
// A close request first asks the page (webkit_web_view_try_close): its beforeunload handlers run,
// and the engine reports "close" when they let the window go. When a handler asks to stay, the
// engine's "leave page?" question comes first, and the user's answer decides. The engine also
// gives up waiting for the page after a short time and reports "close" all the same, on a loaded
// machine while the page is still about to ask. So a "close" that comes after the request went
// out is held and checked: a script run in the page after the request finishes only once the page
// has had its say, and the window closes then unless the page asked; a page that has not answered
// when the answer limit is over does not answer at all, and the window goes.
//
// Checks, limits and questions carry the serial of the request they were started for: one that
// ends after a newer request has started is stale and changes nothing.
//
// A "close" with no close under way is the page's own window.close(). Only one of the app's own
// pages may end the window that way, and only past the same checks as the user's close: the
// engine runs the page's beforeunload handlers, and asks its leave question, inside
// window.close() before it reports the close, so what is left to ask is the layer's close
// listener. (Asking the page again would put the same question to the user twice.) A page of any
// other host would otherwise end the shell with no question (a look-alike that a frame put at the
// top, say); its close is refused and the window stays.
#pragma once

#include <optional>
#include <vector>

namespace vc::shell::gtk {

class CloseRequest {
 public:
  // What the caller does for the request, in the order given. Once the window is to close, or is
  // gone, nothing else comes, except that a further close request is let go.
  struct Action {
    enum class Kind {
      // The delete request goes on: the window's default handler destroys it.
      kLetClose,
      // Keep the window and ask the page's handlers (webkit_web_view_try_close); report
      // try_close_returned() when that call returns (the window may have gone inside it). Always
      // the last action.
      kTryClose,
      // Run the check on the page for serial; report page_checked(serial) when it ends, whether
      // the script ran or failed.
      kCheckPage,
      // Start the answer limit for serial (replacing any other); report answer_limit_over(serial)
      // when it runs out.
      kStartAnswerLimit,
      kCancelAnswerLimit,
      // Destroy the window now / from the main loop (not from inside the question's own ending).
      kCloseWindow,
      kCloseWindowLater,
      // The page's own window.close() on one of the app's pages, which has had its say: from the
      // main loop, report requested_close_runs(); when that lets it go on, ask the layer's close
      // listener, and destroy the window unless the listener keeps it.
      kRequestClose,
      // The page's own window.close() on a page that is not the app's: the window stays.
      kRefusePageClose,
    };
    Kind kind;
    unsigned serial = 0;  // kCheckPage and kStartAnswerLimit: the request they are for

    bool operator==(const Action&) const = default;
  };
  using Actions = std::vector<Action>;

  // The window was asked to close (and the layer's close listener let it go on).
  // web_process_responsive: whether the engine reports the page's process as answering.
  Actions close_requested(bool web_process_responsive);
  // webkit_web_view_try_close returned.
  void try_close_returned();
  // The engine emitted "close": the page let the window go, the engine gave up waiting for it, or
  // the page called window.close() itself. top_document_own: whether the window's top-level
  // document is one of the app's own pages.
  Actions engine_closed(bool top_document_own);
  // The close asked for by kRequestClose is about to start, before the layer's close listener is
  // asked: true when it goes on, false when a close is under way already (the user's, say), which
  // decides alone.
  bool requested_close_runs();
  // The page's beforeunload question was opened. Returns the close request it belongs to; none for
  // the question of a reload or a navigation away, which the request leaves alone.
  std::optional<unsigned> question_opened();
  // The user answered the question opened for request (Leave: leave is true). Any other way the
  // question goes (Escape, its close box) is Stay.
  Actions question_answered(std::optional<unsigned> request, bool leave);
  // The check on the page for request ended.
  Actions page_checked(unsigned request);
  // The answer limit for request ran out.
  Actions answer_limit_over(unsigned request);
  // The window (and the guard with it) is gone: every later event does nothing.
  void window_gone();

 private:
  enum class Step {
    kNone,     // no close under way: a "close" now is the page's own window.close()
    kAsked,    // the page's handlers were asked to let the window go
    kHeld,     // the engine reported the page closed; checking that the page had its say
    kStayed,   // the user chose Stay; checking that the engine has taken the page's answer
    kClosing,  // the window is to close or is gone: nothing is left to decide
  };
  enum class Question { kNone, kOpen, kLeave };  // the page's question during this request

  // The window closes now when the current request is held and the page has not asked.
  Actions close_if_unasked();

  Step step_ = Step::kNone;
  Question question_ = Question::kNone;
  bool in_try_close_ = false;     // the engine is inside webkit_web_view_try_close
  bool asked_page_ = false;       // a close request has asked the page before
  bool answer_limit_ = false;     // the answer limit runs for the current request
  bool close_requested_ = false;  // a kRequestClose has not started yet
  unsigned serial_ = 0;           // counts the close requests that asked the page
};

}  // namespace vc::shell::gtk
