/*
 * Two short address lists stand in front of the policy: a check consults refusals first, then
 * allowed addresses, and runs the policy only when both miss.
 */
#include "src/shell/gtk/navigation_hops.h"

#include <algorithm>

namespace vc::shell::gtk {
namespace {

constexpr size_t kAllowedRemembered = 32;
// A load's redirect chain is bounded by the engine (20 hops); this only bounds what a hostile
// server's chain of refusals costs.
constexpr size_t kRefusedRemembered = 32;

bool holds(const std::deque<std::string>& addresses, std::string_view address) {
  return std::find(addresses.begin(), addresses.end(), address) != addresses.end();
}

}  // namespace

NavigationHops::Verdict NavigationHops::new_navigation(std::string_view address) {
  return judge(address);
}

NavigationHops::Verdict NavigationHops::check(std::string_view address) {
  if (holds(refused_, address)) return {.refuse = true, .open_externally = false};
  if (holds(allowed_, address)) return {};
  const Verdict verdict = judge(address);
  // Recorded here rather than in judge, which new_navigation shares and whose refusals must stay
  // unrecorded.
  if (verdict.refuse) {
    refused_.emplace_back(address);
    if (refused_.size() > kRefusedRemembered) refused_.pop_front();
  }
  return verdict;
}

// The allowed list survives, as it only spares policy calls and never opens anything.
void NavigationHops::load_ended() { refused_.clear(); }

NavigationHops::Verdict NavigationHops::judge(std::string_view address) {
  const NavigationVerdict verdict = policy_(address);
  if (verdict == NavigationVerdict::kAllow) {
    remember_allowed(address);
    return {};
  }
  return {.refuse = true,
          .open_externally = verdict == NavigationVerdict::kRefuseAndOpenExternally};
}

void NavigationHops::remember_allowed(std::string_view address) {
  // A repeat keeps its old place, so eviction follows first insertion: the 33rd distinct address
  // drops the oldest, which merely gets judged again.
  if (holds(allowed_, address)) return;
  allowed_.emplace_back(address);
  if (allowed_.size() > kAllowedRemembered) allowed_.pop_front();
}

}  // namespace vc::shell::gtk
