// The UI thread's work queue keeps the order in which work was posted, also when work that runs
// from the queue asks to run more work at once.
#include "src/shell/gtk/ui_thread.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace vc::shell::gtk {
namespace {

// Makes the test's thread the UI thread: it owns the default main context for the whole test.
class UiThread : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(g_main_context_acquire(nullptr)); }
  void TearDown() override {
    drain();
    g_main_context_release(nullptr);
  }
  // Runs the main loop until nothing is left to run, work posted by work included.
  static void drain() {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, /*may_block=*/FALSE);
  }
};

struct OrderCase {
  const char* name;
  // Posted in this order; an item whose text ends in "+" asks run_on_ui for "<text>-now" when it
  // runs.
  std::vector<std::string> posted;
  std::vector<std::string> expected;
};

class UiQueueOrderTest : public UiThread, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(UiQueueOrderTest, LaterWorkNeverOvertakesEarlierWork) {
  const OrderCase& c = GetParam();
  std::vector<std::string> ran;
  for (const std::string& item : c.posted) {
    post_to_ui([&ran, item] {
      ran.push_back(item);
      if (item.ends_with('+')) run_on_ui([&ran, item] { ran.push_back(item + "-now"); });
    });
  }
  drain();
  EXPECT_EQ(ran, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UiQueueOrderTest,
    ::testing::Values(
        // run_on_ui from the first item of a batch waits for the rest of the batch.
        OrderCase{"first_of_batch", {"a+", "b", "c"}, {"a+", "b", "c", "a+-now"}},
        OrderCase{"middle_of_batch", {"a", "b+", "c"}, {"a", "b+", "c", "b+-now"}},
        // The last item has nothing behind it: its follow-up may run at once.
        OrderCase{"last_of_batch", {"a", "b", "c+"}, {"a", "b", "c+", "c+-now"}},
        OrderCase{"every_item", {"a+", "b+"}, {"a+", "b+", "a+-now", "b+-now"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiThread, RunOnUiRunsAtOnceWhenNothingWaits) {
  bool ran = false;
  run_on_ui([&ran] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST_F(UiThread, RunOnUiFromAnotherThreadIsPosted) {
  std::vector<std::string> ran;
  std::thread([&ran] { run_on_ui([&ran] { ran.push_back("posted"); }); }).join();
  EXPECT_TRUE(ran.empty());
  drain();
  EXPECT_EQ(ran, std::vector<std::string>{"posted"});
}

}  // namespace
}  // namespace vc::shell::gtk
