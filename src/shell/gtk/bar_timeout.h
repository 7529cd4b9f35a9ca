// When a bar that closes by itself (a finished download's) goes: some seconds after it is shown,
// but never from under the pointer; one the pointer rests on is looked at again a moment later.
// Time is passed in, so the rule is tested as a table without a clock.
#pragma once

#include <chrono>

namespace vc::shell::gtk {

class BarTimeout {
 public:
  using Clock = std::chrono::steady_clock;
  // How long the bar stays once shown, and how long after a look that found the pointer on it.
  static constexpr Clock::duration kShown = std::chrono::seconds(8);
  static constexpr Clock::duration kAgain = std::chrono::seconds(3);

  explicit BarTimeout(Clock::time_point shown) : due_(shown + kShown) {}

  // When to look.
  Clock::time_point due() const { return due_; }
  // A look at now: true when the bar goes; with the pointer on it, it stays until the next look.
  bool look(Clock::time_point now, bool pointer_on) {
    if (now < due_) return false;
    if (!pointer_on) return true;
    due_ = now + kAgain;
    return false;
  }

 private:
  Clock::time_point due_;
};

}  // namespace vc::shell::gtk
