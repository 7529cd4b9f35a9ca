#include "src/shell/print_requests.h"

#include <algorithm>

namespace vc::shell {

std::string_view print_refusal_text(PrintRefusal refusal) {
  switch (refusal) {
    case PrintRefusal::kDialogOpen: return "a print dialog is open already";
    case PrintRefusal::kAfterCancel: return "the user cancelled the page's last print moments ago";
    case PrintRefusal::kNoActivation:
      return "it did not come from the top-level document and the user has not acted in the page";
  }
  return "";
}

PrintRequests::Clock::duration PrintRequests::throttle_after_cancel(int cancels_in_a_row) {
  constexpr int kFlat = 3;  // cancels in a row that keep the shortest wait
  constexpr auto kShortest = std::chrono::seconds(2);
  constexpr auto kLongest = std::chrono::seconds(32);
  if (cancels_in_a_row <= kFlat) return kShortest;
  // Doubling from the shortest; the shift is bounded before it could overflow.
  const int doublings = std::min(cancels_in_a_row - kFlat, 5);
  return std::min<Clock::duration>(kShortest * (1 << doublings), kLongest);
}

PrintRequests::Verdict PrintRequests::user_requested() {
  if (open_) return Verdict::kPresent;
  open_ = Opener::kUser;
  last_drop_.reset();
  return Verdict::kShow;
}

PrintRequests::Verdict PrintRequests::page_requested(Clock::time_point now) {
  if (open_ || attributing_) return drop(PrintRefusal::kDialogOpen, now);
  if (last_cancel_ && now - *last_cancel_ < throttle_after_cancel(cancels_in_a_row_)) {
    return drop(PrintRefusal::kAfterCancel, now);
  }
  attributing_ = true;
  return Verdict::kAttribute;
}

PrintRequests::Verdict PrintRequests::page_attributed(Origin origin, UserActivation& activation,
                                                      Clock::time_point now) {
  attributing_ = false;
  // The user's key may have opened a dialog in the meantime.
  if (open_) return drop(PrintRefusal::kDialogOpen, now);
  // Only now is the activation consumed: a request dropped before leaves the user's press to
  // what the page asks for next.
  if (origin != Origin::kTopDocument && !activation.consume(now)) {
    return drop(PrintRefusal::kNoActivation, now);
  }
  open_ = Opener::kPage;
  last_drop_.reset();
  return Verdict::kShow;
}

void PrintRequests::dialog_closed(bool printed, Clock::time_point now) {
  const auto opener = open_;
  open_.reset();
  if (printed) {
    cancels_in_a_row_ = 0;
    last_cancel_.reset();
  } else if (opener == Opener::kPage) {
    // Only the page's own dialogs count: the user's cancel of the print key says nothing about
    // the page.
    ++cancels_in_a_row_;
    last_cancel_ = now;
  }
}

PrintRequests::Verdict PrintRequests::drop(PrintRefusal refusal, Clock::time_point now) {
  const bool new_run =
      !last_drop_ || now - *last_drop_ >= kQuietAfterDrops || refusal != refusal_;
  last_drop_ = now;
  if (!new_run) return Verdict::kDrop;
  refusal_ = refusal;
  return Verdict::kDropAndSay;
}

}  // namespace vc::shell
