// A bound on how often a page may make something happen outside itself (a desktop notification,
// say): at most `limit` events in any window of `window` length per key (a page's origin), the rest
// dropped. Time is passed in, so the rules are tested as tables without a clock; the caller reads
// its monotonic clock.
//
// A run of drops is one burst: only its first drop is reported (kDropAndSay), so a page that floods
// gets one line on stderr, not one per event, however long it keeps at it. The burst ends once a
// whole window has passed without a drop for that key.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>

namespace vc::shell {

class BurstLimit {
 public:
  using Clock = std::chrono::steady_clock;

  enum class Verdict {
    kAdmit,       // within the bound: let it happen
    kDropAndSay,  // over the bound, the first of this burst: drop it and say so once
    kDrop,        // over the bound, in a burst already reported: drop it quietly
  };

  // limit events per window; with 0, every event is dropped and only its runs are told.
  BurstLimit(std::size_t limit, Clock::duration window) : limit_(limit), window_(window) {}

  // The verdict on one event of key at now (which never goes back). An admitted event counts
  // against the bound; a dropped one does not. Keys with nothing in the last window are forgotten,
  // so the table holds only the keys active in it.
  Verdict event(const std::string& key, Clock::time_point now);

 private:
  struct Recent {
    std::deque<Clock::time_point> admitted;      // within the last window, oldest first
    std::optional<Clock::time_point> last_drop;  // of the current burst, if any
  };

  void forget_quiet_keys(Clock::time_point now);

  std::size_t limit_;
  Clock::duration window_;
  std::map<std::string, Recent> recent_;
};

}  // namespace vc::shell
