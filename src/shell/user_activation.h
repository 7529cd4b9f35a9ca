// What a window's pages may make happen outside themselves because the user acted: the user's
// activation of the window, as browsers keep it for their pages (HTML's transient activation), and
// the bound on opening the user's browser that builds on it.
//
// A press of a key (not Escape, not a modifier alone) or of a mouse button in the window's page
// activates it for a few seconds. An act that needs an activation (opening the browser, a page's
// print dialog) consumes it, so one press buys one such act. Time is passed in, so the rules are
// tested as tables without a clock; the caller reads its monotonic clock.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "src/shell/burst_limit.h"

namespace vc::shell {

class UserActivation {
 public:
  using Clock = std::chrono::steady_clock;
  // How long a press counts, as in the common desktop browser.
  static constexpr Clock::duration kLifetime = std::chrono::seconds(5);

  // The user pressed a key or a button in the window at now.
  void activated(Clock::time_point now);
  // Whether an activation is in effect: pressed within kLifetime and not consumed since.
  bool active(Clock::time_point now) const;
  // Uses the activation in effect, if any: true once per press.
  bool consume(Clock::time_point now);
  // The last press, while it is within kLifetime (consumed or not).
  std::optional<Clock::time_point> recent_press(Clock::time_point now) const;

 private:
  std::optional<Clock::time_point> pressed_;
  bool consumed_ = false;
};

// How often one window's pages may open the user's browser: once for each activation; while a
// consumed activation lasts, not again; with none at all, at most a small burst (kBurst in
// kBurstWindow). The rest are dropped, and each run of drops is reported once.
class ExternalOpenLimit {
 public:
  using Clock = UserActivation::Clock;
  static constexpr std::size_t kBurst = 2;
  static constexpr Clock::duration kBurstWindow = std::chrono::seconds(10);

  using Verdict = BurstLimit::Verdict;
  // An open the window's page asked for at now (never earlier than the last one asked for).
  Verdict open_requested(UserActivation& activation, Clock::time_point now);

 private:
  BurstLimit without_activation_{kBurst, kBurstWindow};
  // The press whose drops have been reported.
  std::optional<Clock::time_point> reported_press_;
};

}  // namespace vc::shell
