// The record of one view's top-level navigation hops, which makes "each hop is judged once, and a
// refused hop opens the browser exactly once" hold by construction rather than by timing.
//
// One hop can meet several checks: the navigation gate asks before its request leaves, and when
// the web process stops waiting for the gate's answer (its own time limit) the request goes out
// all the same, so the same hop then meets the response check, or the load-failure check when no
// response comes. Each of those checks asks this record; the first to refuse a hop opens the
// browser when the verdict says so, and the later checks of the same hop refuse it again without
// opening anything. The refusals are forgotten when the view's top-level load ends (commits or
// fails), so the next navigation to the same address is a new hop.
//
// The navigation-action decision is not a check of a hop that is under way: refusing there makes
// no request and no load, so its refusal opens at once and is not recorded.
//
// Plain C++, no engine types: the view's host feeds it the engine's events and applies what it
// answers.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "src/shell/facility.h"

namespace vc::shell::gtk {

class NavigationHops {
 public:
  // The window's navigation policy: the verdict on one top-level address. Pure.
  using Policy = std::function<NavigationVerdict(std::string_view address)>;

  // What a check does with a hop.
  struct Verdict {
    bool refuse = false;          // stop the hop; the window keeps its page
    bool open_externally = false; // hand the address to the browser, now
    bool operator==(const Verdict&) const = default;
  };

  explicit NavigationHops(Policy policy) : policy_(std::move(policy)) {}

  // The navigation-action decision: a new navigation (whichever frame's), before any request.
  // An allowed address is remembered, so the later checks of its hop let it pass without asking
  // the policy again; a refusal is not recorded and opens, when the policy says so, every time
  // (the caller applies it only when the navigation is the top level's).
  Verdict new_navigation(std::string_view address);
  // A check of a top-level hop that is under way: the gate (before its request leaves), the main
  // frame's response, or the main frame's failed load. A refused hop opens only the first time
  // any check refuses it during the load.
  Verdict check(std::string_view address);
  // The view's top-level load ended: committed, or failed (cancelled included). Refusals so far
  // are forgotten.
  void load_ended();

  // The policy's verdict, for callers that need it without a hop (a committed document).
  NavigationVerdict verdict(std::string_view address) const { return policy_(address); }

 private:
  Verdict judge(std::string_view address);
  void remember_allowed(std::string_view address);

  Policy policy_;
  // Addresses judged allowed lately (frames' included), newest last; bounded.
  std::deque<std::string> allowed_;
  // Hops refused during the current top-level load.
  std::deque<std::string> refused_;
};

}  // namespace vc::shell::gtk
