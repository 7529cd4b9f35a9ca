/*
 * Spends each press on at most one act, then judges browser opens by whether the latest press is
 * unspent, already spent or too old.
 */
#include "src/shell/user_activation.h"

namespace vc::shell {

void UserActivation::activated(Clock::time_point now) {
  pressed_ = now;
  consumed_ = false;
}

bool UserActivation::active(Clock::time_point now) const {
  return !consumed_ && recent_press(now).has_value();
}

bool UserActivation::consume(Clock::time_point now) {
  if (!active(now)) return false;
  consumed_ = true;
  return true;
}

std::optional<UserActivation::Clock::time_point> UserActivation::recent_press(
    Clock::time_point now) const {
  // A press at 0 s still counts at 4.9 s but not at exactly 5 s.
  if (pressed_ && now - *pressed_ < kLifetime) return pressed_;
  return std::nullopt;
}

ExternalOpenLimit::Verdict ExternalOpenLimit::open_requested(UserActivation& activation,
                                                              Clock::time_point now) {
  if (activation.consume(now)) return Verdict::kAdmit;
  // The press has bought its open: what the page asks for on top of it goes nowhere.
  if (const auto press = activation.recent_press(now)) {
    // Opens 1, 2 and 3 s after a single press get admit, drop-and-say, then drop.
    if (reported_press_ == press) return Verdict::kDrop;
    reported_press_ = press;
    return Verdict::kDropAndSay;
  }
  return without_activation_.event("", now);
}

}  // namespace vc::shell
