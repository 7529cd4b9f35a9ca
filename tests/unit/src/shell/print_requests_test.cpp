// A window's print requests: the user's key always opens (or brings back) the dialog; a page's
// print() opens one at a time, not again straight after the user cancelled one (longer for each
// cancel in a row), and from a document the window cannot attribute to the top only with a press
// of the user's; each run of drops for one reason is reported once.
#include "src/shell/print_requests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/unit/table_cases.h"

namespace vc::shell {
namespace {

using vc::test::PrintTo;
using Verdict = PrintRequests::Verdict;
using Origin = PrintRequests::Origin;
using std::chrono::milliseconds;

constexpr Verdict Attribute = Verdict::kAttribute;
constexpr Verdict Show = Verdict::kShow;
constexpr Verdict Present = Verdict::kPresent;
constexpr Verdict Say = Verdict::kDropAndSay;
constexpr Verdict Drop = Verdict::kDrop;
constexpr Origin Top = Origin::kTopDocument;
constexpr Origin Frame = Origin::kUnattributed;

// kPage is a request and, if it is let through, where it came from; kAsk and kAnswer are the two
// steps apart.
enum class Event { kPress, kKey, kPage, kAsk, kAnswer, kPrinted, kCancelled };

struct Step {
  Event event;
  int at_ms;  // since the start of the row
  Origin origin = Top;
  Verdict expected = Show;
  // For a kDropAndSay: the reason it reports.
  PrintRefusal refusal = PrintRefusal::kDialogOpen;
};

constexpr Step press(int at_ms) { return {Event::kPress, at_ms}; }
constexpr Step key(int at_ms, Verdict expected) { return {Event::kKey, at_ms, Top, expected}; }
constexpr Step page(int at_ms, Origin origin, Verdict expected,
                    PrintRefusal refusal = PrintRefusal::kDialogOpen) {
  return {Event::kPage, at_ms, origin, expected, refusal};
}
constexpr Step ask(int at_ms, Verdict expected, PrintRefusal refusal = PrintRefusal::kDialogOpen) {
  return {Event::kAsk, at_ms, Top, expected, refusal};
}
constexpr Step answer(int at_ms, Origin origin, Verdict expected,
                      PrintRefusal refusal = PrintRefusal::kDialogOpen) {
  return {Event::kAnswer, at_ms, origin, expected, refusal};
}
constexpr Step printed(int at_ms) { return {Event::kPrinted, at_ms}; }
constexpr Step cancelled(int at_ms) { return {Event::kCancelled, at_ms}; }

constexpr PrintRefusal kOpen = PrintRefusal::kDialogOpen;
constexpr PrintRefusal kThrottled = PrintRefusal::kAfterCancel;
constexpr PrintRefusal kNoPress = PrintRefusal::kNoActivation;

struct PrintCase {
  const char* name;
  std::vector<Step> steps;
};

const PrintCase kCases[] = {
    {"the_top_document_prints_without_a_press", {page(0, Top, Show)}},
    {"a_frame_prints_only_with_a_press",
     {page(0, Frame, Say, kNoPress), page(1, Frame, Drop), press(2), page(3, Frame, Show)}},
    {"one_press_buys_one_frame_print",
     {press(0), page(1, Frame, Show), printed(2), page(3, Frame, Say, kNoPress)}},
    {"a_loop_gets_one_dialog_and_one_report",
     {page(0, Top, Show), page(1, Top, Say, kOpen), page(2, Top, Drop), page(5000, Top, Drop)}},
    // The loop of a trapping page: straight after a cancel nothing comes back, and the drops
    // for the new reason are reported once.
    {"after_a_cancel_the_page_waits_two_seconds",
     {page(0, Top, Show), page(1, Top, Say, kOpen), cancelled(100),
      page(101, Top, Say, kThrottled), page(2099, Top, Drop), page(2100, Top, Show)}},
    {"a_frame_looping_without_a_press_is_reported_once",
     {page(0, Frame, Say, kNoPress), page(100, Frame, Drop), page(9000, Frame, Drop),
      page(18000, Frame, Drop)}},
    {"each_dialog_starts_a_new_run_of_drops",
     {page(0, Top, Show), cancelled(100), page(101, Top, Say, kThrottled), page(2100, Top, Show),
      cancelled(20000), page(20001, Top, Say, kThrottled)}},
    {"a_run_of_drops_ends_after_ten_quiet_seconds",
     {page(0, Top, Show), page(1, Top, Say, kOpen), page(10000, Top, Drop),
      page(20000, Top, Say, kOpen)}},
    // 2, 2, 2, then 4, 8, 16, 32 and 32 s after each cancel in a row.
    {"the_wait_grows_with_cancels_in_a_row",
     {page(0, Top, Show), cancelled(0), page(1999, Top, Say, kThrottled), page(2000, Top, Show),
      cancelled(2000), page(4000, Top, Show), cancelled(4000), page(5999, Top, Say, kThrottled),
      page(6000, Top, Show), cancelled(6000), page(9999, Top, Say, kThrottled),
      page(10000, Top, Show), cancelled(10000), page(17999, Top, Say, kThrottled),
      page(18000, Top, Show), cancelled(18000), page(33999, Top, Say, kThrottled),
      page(34000, Top, Show), cancelled(34000), page(65999, Top, Say, kThrottled),
      page(66000, Top, Show), cancelled(66000), page(97999, Top, Say, kThrottled),
      page(98000, Top, Show)}},
    // A fourth cancel in a row would wait 4 s; after a print the row starts again at 2 s.
    {"printing_ends_the_row_of_cancels",
     {page(0, Top, Show), cancelled(0), page(2000, Top, Show), cancelled(2000),
      page(4000, Top, Show), cancelled(4000), page(6000, Top, Show), printed(6000),
      page(6001, Top, Show), cancelled(6001), page(8001, Top, Show)}},
    // The throttle does not use up the press: the user's act is still there for the page's next
    // request once the wait is over.
    {"a_throttled_frame_print_keeps_the_press",
     {page(0, Top, Show), cancelled(0), press(500), page(501, Frame, Say, kThrottled),
      page(2000, Frame, Show)}},
    {"the_key_opens_with_no_press_and_straight_after_a_cancel",
     {page(0, Top, Show), cancelled(1), key(2, Show)}},
    {"the_key_brings_back_an_open_dialog", {page(0, Top, Show), key(1, Present), key(2, Present)}},
    {"the_key_is_not_held_by_a_run_of_cancels",
     {page(0, Top, Show), cancelled(0), page(2000, Top, Show), cancelled(2000),
      page(4000, Top, Show), cancelled(4000), page(6000, Top, Show), cancelled(6000),
      key(6001, Show)}},
    // The user's own dialog, cancelled, does not hold the page back.
    {"cancelling_the_keys_dialog_does_not_throttle_the_page",
     {key(0, Show), page(1, Top, Say, kOpen), cancelled(2), page(3, Top, Show)}},
    {"a_page_print_waits_while_the_keys_dialog_is_open",
     {key(0, Show), page(1, Frame, Say, kOpen), printed(2), page(3, Top, Show)}},
    // One request is asked about at a time; the rest are dropped meanwhile.
    {"requests_while_one_is_attributed_are_dropped",
     {ask(0, Attribute), ask(1, Say, kOpen), ask(2, Drop), answer(3, Top, Show)}},
    {"the_key_while_a_request_is_attributed_opens_and_the_request_is_dropped",
     {ask(0, Attribute), key(1, Show), answer(2, Top, Say, kOpen), cancelled(3),
      page(4, Top, Show)}},
    {"a_throttled_request_is_not_asked_about",
     {page(0, Top, Show), cancelled(0), ask(1, Say, kThrottled), ask(2000, Attribute)}},
    // A dropped request while a dialog is open does not use up the user's press either.
    {"a_frame_print_over_an_open_dialog_keeps_the_press",
     {key(0, Show), press(1), page(2, Frame, Say, kOpen), printed(3), page(4, Frame, Show)}},
};

class PrintRequestsTest : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintRequestsTest, ShowsAndDropsAsTheUserActs) {
  const auto start = PrintRequests::Clock::time_point() + std::chrono::hours(1);
  UserActivation activation;
  PrintRequests requests;
  int index = 0;
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(index++));
    const auto now = start + milliseconds(step.at_ms);
    switch (step.event) {
      case Event::kPress: activation.activated(now); break;
      case Event::kKey: EXPECT_EQ(requests.user_requested(), step.expected); break;
      case Event::kPage:
      case Event::kAsk:
      case Event::kAnswer: {
        Verdict verdict = Attribute;
        if (step.event != Event::kAnswer) verdict = requests.page_requested(now);
        if (step.event != Event::kAsk && verdict == Attribute) {
          verdict = requests.page_attributed(step.origin, activation, now);
        }
        EXPECT_EQ(verdict, step.expected);
        if (verdict == Say) {
          EXPECT_EQ(requests.refusal(), step.refusal);
        }
        break;
      }
      case Event::kPrinted:
      case Event::kCancelled:
        ASSERT_TRUE(requests.dialog_open());
        requests.dialog_closed(step.event == Event::kPrinted, now);
        EXPECT_FALSE(requests.dialog_open());
        break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PrintRequestsTest, ::testing::ValuesIn(kCases),
                         vc::test::CaseName());

TEST(PrintRefusalTest, EveryRefusalHasWords) {
  for (PrintRefusal refusal :
       {PrintRefusal::kDialogOpen, PrintRefusal::kAfterCancel, PrintRefusal::kNoActivation}) {
    EXPECT_FALSE(print_refusal_text(refusal).empty());
  }
}

}  // namespace
}  // namespace vc::shell
