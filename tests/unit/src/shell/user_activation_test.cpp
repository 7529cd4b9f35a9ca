// A window's opens of the user's browser: one for each press of a key or button, none more while
// that press lasts, a small burst with no press at all, and each run of drops reported once.
#include "src/shell/user_activation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/unit/table_cases.h"

namespace vc::shell {
namespace {

using vc::test::PrintTo;
using Verdict = ExternalOpenLimit::Verdict;
using std::chrono::milliseconds;

constexpr Verdict A = Verdict::kAdmit;
constexpr Verdict S = Verdict::kDropAndSay;
constexpr Verdict D = Verdict::kDrop;

struct Step {
  bool press;  // the user pressed; otherwise the page asked for an open
  int at_ms;   // since the start of the row
  Verdict expected = A;
};

constexpr Step press(int at_ms) { return {true, at_ms}; }
constexpr Step open(int at_ms, Verdict expected) { return {false, at_ms, expected}; }

struct OpenCase {
  const char* name;
  std::vector<Step> steps;
};

const OpenCase kCases[] = {
    {"a_click_opens_once", {press(0), open(10, A)}},
    {"a_flood_inside_one_click_opens_once_and_says_so_once",
     {press(0), open(1, A), open(2, S), open(3, D), open(4999, D)}},
    {"each_click_buys_one_open",
     {press(0), open(1, A), open(2, S), press(100), open(101, A), open(102, S)}},
    // The press lasts five seconds: an open it did not buy comes from the burst after that.
    {"an_activation_expires_unused", {press(0), open(5000, A), open(5001, A), open(5002, S)}},
    {"a_late_open_after_a_click_still_counts_for_it", {press(0), open(4999, A)}},
    {"without_a_press_two_in_ten_seconds",
     {open(0, A), open(1, A), open(2, S), open(3, D), open(9999, D), open(10000, A)}},
    {"a_press_after_the_burst_still_opens",
     {open(0, A), open(1, A), open(2, S), press(3), open(4, A)}},
};

class ExternalOpenLimitTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(ExternalOpenLimitTest, OpensAsTheUserActs) {
  const auto start = UserActivation::Clock::time_point() + std::chrono::hours(1);
  UserActivation activation;
  ExternalOpenLimit limit;
  int index = 0;
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(index++));
    const auto now = start + milliseconds(step.at_ms);
    if (step.press) {
      activation.activated(now);
    } else {
      EXPECT_EQ(limit.open_requested(activation, now), step.expected);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ExternalOpenLimitTest, ::testing::ValuesIn(kCases),
                         vc::test::CaseName());

}  // namespace
}  // namespace vc::shell
