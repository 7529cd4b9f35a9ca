// The failure-page bookkeeping: which address a failure page stands for, and that a crash page
// whose own process ends before it comes up is not shown again (no crash loop).
#include "src/shell/gtk/page_recovery.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vc::shell::gtk {
namespace {

enum class Step { kErrorPage, kCrashPage, kStarted, kCommitted };

struct StateCase {
  const char* name;
  std::vector<Step> steps;
  std::optional<std::string> failed_address;
  bool may_show_crash_page;
};

constexpr const char* kAddress = "https://www.vellumcove.com/app";

const StateCase kStateCases[] = {
    {"nothing_failed", {Step::kStarted, Step::kCommitted}, std::nullopt, true},
    {"error_page_shown", {Step::kErrorPage, Step::kStarted, Step::kCommitted}, kAddress, true},
    {"error_page_asked_for_not_started_yet", {Step::kErrorPage}, kAddress, true},
    {"crash_page_shown", {Step::kCrashPage, Step::kStarted, Step::kCommitted}, kAddress, true},
    // The process died again before the crash page was committed: no second crash page.
    {"crash_page_not_up_yet", {Step::kCrashPage}, kAddress, false},
    {"crash_page_started_not_committed", {Step::kCrashPage, Step::kStarted}, kAddress, false},
    // Retry (or any navigation) starts another load: the failure page is gone.
    {"load_after_error_page",
     {Step::kErrorPage, Step::kStarted, Step::kCommitted, Step::kStarted},
     std::nullopt,
     true},
    {"reload_after_stuck_crash_page", {Step::kCrashPage, Step::kStarted, Step::kStarted},
     std::nullopt, true},
    {"error_page_over_pending_crash_page", {Step::kCrashPage, Step::kErrorPage}, kAddress, false},
};

class RecoveryStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(RecoveryStateTest, FollowsTheLoads) {
  RecoveryState state;
  for (Step step : GetParam().steps) {
    switch (step) {
      case Step::kErrorPage: state.page_requested(kAddress, false); break;
      case Step::kCrashPage: state.page_requested(kAddress, true); break;
      case Step::kStarted: state.load_started(); break;
      case Step::kCommitted: state.load_committed(); break;
    }
  }
  EXPECT_EQ(state.failed_address(), GetParam().failed_address);
  EXPECT_EQ(state.may_show_crash_page(), GetParam().may_show_crash_page);
}

INSTANTIATE_TEST_SUITE_P(Table, RecoveryStateTest, ::testing::ValuesIn(kStateCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vc::shell::gtk
