// A bar that closes by itself: after its time, never from under the pointer, and at the next look
// once the pointer is away.
#include "src/shell/gtk/bar_timeout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/unit/table_cases.h"

namespace vc::shell::gtk {
namespace {

using vc::test::PrintTo;
using std::chrono::seconds;

struct Look {
  int at_s;
  bool pointer_on;
  bool closes;
  int next_due_s;  // when to look after this one
};

struct TimeoutCase {
  const char* name;
  std::vector<Look> looks;  // the bar is shown at 0
};

const TimeoutCase kCases[] = {
    {"goes_at_its_time", {{8, false, true, 8}}},
    {"an_early_look_changes_nothing", {{7, true, false, 8}, {8, false, true, 8}}},
    {"stays_while_the_pointer_is_on_it", {{8, true, false, 11}, {11, true, false, 14}}},
    {"goes_at_the_look_after_the_pointer_left",
     {{8, true, false, 11}, {11, true, false, 14}, {14, false, true, 14}}},
};

class BarTimeoutTest : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(BarTimeoutTest, ClosesOnlyWhenThePointerIsAway) {
  const auto shown = BarTimeout::Clock::time_point() + std::chrono::hours(1);
  BarTimeout timeout(shown);
  EXPECT_EQ(timeout.due(), shown + BarTimeout::kShown);
  for (const Look& look : GetParam().looks) {
    SCOPED_TRACE("at " + std::to_string(look.at_s) + " s");
    EXPECT_EQ(timeout.look(shown + seconds(look.at_s), look.pointer_on), look.closes);
    EXPECT_EQ(timeout.due(), shown + seconds(look.next_due_s));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BarTimeoutTest, ::testing::ValuesIn(kCases),
                         vc::test::CaseName());

}  // namespace
}  // namespace vc::shell::gtk
