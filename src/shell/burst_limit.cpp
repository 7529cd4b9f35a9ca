/*
 * Decides per key whether an event passes, first expiring old state for every key, then counting
 * what remains.
 */
#include "src/shell/burst_limit.h"

#include <iterator>

namespace vc::shell {

BurstLimit::Verdict BurstLimit::event(const std::string& key, Clock::time_point now) {
  forget_quiet_keys(now);
  Recent& recent = recent_[key];
  if (recent.admitted.size() < limit_) {
    recent.admitted.push_back(now);
    return Verdict::kAdmit;
  }
  const bool new_burst = !recent.last_drop || now - *recent.last_drop >= window_;
  // Each drop restarts the wait: with limit 0 and a 10 s window, drops at 0, 6 and 12 s are one
  // burst, reported at 0.
  recent.last_drop = now;
  return new_burst ? Verdict::kDropAndSay : Verdict::kDrop;
}

void BurstLimit::forget_quiet_keys(Clock::time_point now) {
  for (auto it = recent_.begin(); it != recent_.end();) {
    Recent& recent = it->second;
    // An event exactly one window old has left it.
    while (!recent.admitted.empty() && now - recent.admitted.front() >= window_) {
      recent.admitted.pop_front();
    }
    if (recent.last_drop && now - *recent.last_drop >= window_) recent.last_drop.reset();
    // Taking the iterator erase returns keeps the walk valid after a removal.
    it = recent.admitted.empty() && !recent.last_drop ? recent_.erase(it) : std::next(it);
  }
}

}  // namespace vc::shell
