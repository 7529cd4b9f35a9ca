// Which print requests of a window open its print dialog: the user's own key always, a page's
// print() only within the rules browsers keep for it, so that no page can hold the user in print
// dialogs.
//
// The rules, for a page's request:
// - one dialog at a time: while one is open (the page's or the user's), the page's are dropped;
// - after the user cancels a dialog the page opened, the page's requests are dropped for a while,
//   longer for each cancel in a row, as the common desktop browser does: 2 s after each of the
//   first three cancels, then 4, 8, 16 and at most 32 s (throttle_after_cancel). A dialog the user
//   prints from ends the row;
// - a request the window cannot attribute to the top-level document needs a user activation
//   (user_activation.h), which it consumes: a frame of another origin prints only as the user acts
//   in it.
// The user's request (the print key) is never dropped and needs no activation; while a dialog is
// open it brings that one to the front instead of opening a second.
//
// A page's request is decided in two steps: whether a dialog could open at all, and then, once the
// caller has found out where in the page the request came from (which takes a question to the
// page), whether it opens. One request is asked about at a time.
//
// Each run of drops for one reason is reported once (kDropAndSay); the run ends when a dialog
// opens, when the reason changes (a loop's drops while its dialog is open, then after the user
// cancelled it) or after kQuietAfterDrops with no drop. Time is passed in, so the rules are tested
// as tables without a clock; the caller reads its monotonic clock. UI thread only (not shared).
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "src/shell/user_activation.h"

namespace vc::shell {

// Why a page's print request was dropped.
enum class PrintRefusal {
  kDialogOpen,    // a print dialog of the window is open already, or about to open
  kAfterCancel,   // the user cancelled the page's last dialog moments ago
  kNoActivation,  // not the top-level document's, and the user has not acted in the page
};

// The words of a report line that say why (no capital, no full stop).
std::string_view print_refusal_text(PrintRefusal refusal);

class PrintRequests {
 public:
  using Clock = UserActivation::Clock;

  // How long a page's requests are dropped after the nth cancel in a row (n >= 1).
  static Clock::duration throttle_after_cancel(int cancels_in_a_row);
  static constexpr Clock::duration kQuietAfterDrops = std::chrono::seconds(10);

  enum class Verdict {
    kAttribute,   // find out where the request came from, then call page_attributed
    kShow,        // open a print dialog for it
    kPresent,     // a dialog is open: bring it to the front (the user's request only)
    kDropAndSay,  // dropped, the first of a run of drops: report it once
    kDrop,        // dropped quietly, in a run already reported
  };

  // Where in the page a request came from, as far as the window can tell.
  enum class Origin {
    kTopDocument,  // the top-level document, or a document that can script it
    kUnattributed  // a frame of another origin may have asked, or the page did not say
  };

  // The user pressed the print key.
  Verdict user_requested();
  // A page called print() at now (never earlier than the last event): kAttribute or a drop.
  Verdict page_requested(Clock::time_point now);
  // Where the request that page_requested let through came from, found out at now: kShow or a
  // drop. Once for each kAttribute.
  Verdict page_attributed(Origin origin, UserActivation& activation, Clock::time_point now);
  // The open dialog was answered at now: printed, or cancelled (Escape, its Cancel button, its
  // own close button).
  void dialog_closed(bool printed, Clock::time_point now);

  bool dialog_open() const { return open_.has_value(); }
  // The reason of the current run of drops: the one a kDropAndSay reports.
  PrintRefusal refusal() const { return refusal_; }

 private:
  Verdict drop(PrintRefusal refusal, Clock::time_point now);

  enum class Opener { kUser, kPage };
  std::optional<Opener> open_;
  bool attributing_ = false;  // between a kAttribute and its page_attributed
  int cancels_in_a_row_ = 0;
  std::optional<Clock::time_point> last_cancel_;
  std::optional<Clock::time_point> last_drop_;  // of the current run, if any
  PrintRefusal refusal_ = PrintRefusal::kDialogOpen;
};

}  // namespace vc::shell
