/*
 * Takes print requests from the page and from the user through one shared PrintRequests, which
 * decides what becomes of each. A page's request is judged twice: on arrival, and again once the
 * page has answered where it came from. A user's request is judged once and either opens a dialog
 * or presents the open one. Closing the dialog reports back to the same state, so later verdicts
 * can depend on it.
 */
#include "src/shell/gtk/window_printing.h"

#include <optional>
#include <utility>

#include "src/shell/gtk/page_question.h"
#include "src/shell/gtk/web_process/print_origin_message.h"

namespace vc::shell::gtk {
namespace {

PrintRequests::Clock::time_point now() { return PrintRequests::Clock::now(); }

}  // namespace

WindowPrinting::WindowPrinting(GtkWindow* window, WebKitWebView* view, UserActivation& activation,
                               std::string label)
    : window_(window), view_(view), activation_(activation), label_(std::move(label)) {}

gboolean WindowPrinting::page_requested(WebKitPrintOperation* operation) {
  const PrintRequests::Verdict verdict = requests_.page_requested(now());
  if (verdict != PrintRequests::Verdict::kAttribute) {
    dropped(verdict);
    return TRUE;
  }
  // The page's print() has returned by the time the page answers; the operation is kept for the
  // dialog meanwhile. The message is floating and consumed by the call.
  ask_page(view_, webkit_user_message_new(web_process::kPrintOriginMessage, nullptr),
           [self = std::weak_ptr<WindowPrinting*>(self_),
            held = GObjectRef<WebKitPrintOperation>::retain(operation)](
               std::optional<bool> tops) {
             // The weak pointer locks only while the window's printing exists, so a late answer is
             // discarded before any member is touched. No answer counts as false, hence
             // kUnattributed.
             auto alive = self.lock();
             if (!alive) return;
             (*alive)->page_attributed(held, tops.value_or(false)
                                                 ? PrintRequests::Origin::kTopDocument
                                                 : PrintRequests::Origin::kUnattributed);
           });
  return TRUE;
}

void WindowPrinting::page_attributed(const GObjectRef<WebKitPrintOperation>& operation,
                                     PrintRequests::Origin origin) {
  // The clock is read afresh here, so the activation is judged at the time of the answer, not of
  // the request.
  const PrintRequests::Verdict verdict = requests_.page_attributed(origin, activation_, now());
  if (verdict == PrintRequests::Verdict::kShow) {
    show(operation.get());
  } else {
    dropped(verdict);
  }
}

void WindowPrinting::user_requested() {
  switch (requests_.user_requested()) {
    case PrintRequests::Verdict::kShow: {
      // (transfer full)
      auto operation = GObjectRef<WebKitPrintOperation>::adopt(webkit_print_operation_new(view_));
      show(operation.get());
      return;
    }
    case PrintRequests::Verdict::kPresent:
      if (dialog_) dialog_->present();
      return;
    default: return;  // the user's request is never dropped
  }
}

void WindowPrinting::show(WebKitPrintOperation* operation) {
  // The requests learn of the closing first; destroying the dialog stays last, as it may take this
  // running callback with it.
  dialog_ = std::make_unique<PrintDialog>(window_, operation, [this](bool printed) {
    requests_.dialog_closed(printed, now());
    dialog_.reset();
  });
}

void WindowPrinting::dropped(PrintRequests::Verdict verdict) {
  if (verdict != PrintRequests::Verdict::kDropAndSay) return;
  // The precision bounds the refusal text by its length, so it needs no terminating null.
  g_printerr("vellumcove: a page of window \"%s\" asked to print; not shown, as %.*s, and neither "
             "is the rest of this run\n",
             label_.c_str(), static_cast<int>(print_refusal_text(requests_.refusal()).size()),
             print_refusal_text(requests_.refusal()).data());
}

}  // namespace vc::shell::gtk
