// The bound on a page's events: how many pass in a window, per key, and that a burst of drops is
// reported once.
#include "src/shell/burst_limit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/unit/table_cases.h"

namespace vc::shell {
namespace {

using vc::test::PrintTo;
using Verdict = BurstLimit::Verdict;
using std::chrono::milliseconds;

// One letter each, so that a row of events reads as a line.
constexpr Verdict A = Verdict::kAdmit;
constexpr Verdict S = Verdict::kDropAndSay;
constexpr Verdict D = Verdict::kDrop;

struct Event {
  const char* key;
  int at_ms;  // since the start of the row
  Verdict expected;
};

struct LimitCase {
  const char* name;
  std::vector<Event> events;  // on a bound of 3 in 1000 ms
};

const LimitCase kCases[] = {
    {"within_the_bound", {{"a", 0, A}, {"a", 1, A}, {"a", 2, A}}},
    {"fourth_in_the_window_is_dropped_and_said",
     {{"a", 0, A}, {"a", 0, A}, {"a", 0, A}, {"a", 0, S}}},
    {"the_rest_of_a_burst_is_dropped_quietly",
     {{"a", 0, A}, {"a", 0, A}, {"a", 0, A}, {"a", 1, S}, {"a", 2, D}, {"a", 999, D}}},
    // The window slides: the first event leaves it exactly one window later.
    {"an_event_a_window_old_no_longer_counts",
     {{"a", 0, A},
      {"a", 500, A},
      {"a", 600, A},
      {"a", 999, S},
      {"a", 1000, A},
      {"a", 1001, D},
      {"a", 1500, A}}},
    // A flood that goes on is one burst, said once, though some of it gets through.
    {"a_flood_that_goes_on_is_said_once",
     {{"a", 0, A},
      {"a", 0, A},
      {"a", 0, A},
      {"a", 10, S},
      {"a", 900, D},
      {"a", 1000, A},
      {"a", 1000, A},
      {"a", 1000, A},
      {"a", 1001, D},
      {"a", 1800, D},
      {"a", 1999, D}}},
    // A whole window without a drop ends the burst: the next one is said again.
    {"a_later_burst_is_said_again",
     {{"a", 0, A},
      {"a", 0, A},
      {"a", 0, A},
      {"a", 10, S},
      {"a", 1010, A},
      {"a", 1010, A},
      {"a", 1010, A},
      {"a", 1011, S},
      {"a", 1012, D}}},
    {"keys_are_bounded_apart",
     {{"a", 0, A},
      {"a", 0, A},
      {"a", 0, A},
      {"a", 0, S},
      {"b", 0, A},
      {"b", 1, A},
      {"b", 2, A},
      {"b", 3, S},
      {"a", 4, D}}},
    // Dropped events do not count: a page that keeps trying is not kept out for longer.
    {"drops_do_not_extend_the_window",
     {{"a", 0, A},
      {"a", 0, A},
      {"a", 0, A},
      {"a", 300, S},
      {"a", 600, D},
      {"a", 900, D},
      {"a", 1000, A}}},
    {"a_quiet_key_starts_afresh",
     {{"a", 0, A},
      {"a", 0, A},
      {"a", 0, A},
      {"a", 0, S},
      {"b", 5000, A},
      {"a", 5000, A},
      {"a", 5000, A},
      {"a", 5000, A},
      {"a", 5000, S}}},
};

class BurstLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(BurstLimitTest, AdmitsUpToTheBoundAndSaysEachBurstOnce) {
  BurstLimit limit(3, milliseconds(1000));
  const auto start = BurstLimit::Clock::time_point{} + std::chrono::hours(1);
  int index = 0;
  for (const Event& event : GetParam().events) {
    EXPECT_EQ(limit.event(event.key, start + milliseconds(event.at_ms)), event.expected)
        << "event " << index << " (" << event.key << " at " << event.at_ms << " ms)";
    ++index;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BurstLimitTest, ::testing::ValuesIn(kCases), vc::test::CaseName());

}  // namespace
}  // namespace vc::shell
