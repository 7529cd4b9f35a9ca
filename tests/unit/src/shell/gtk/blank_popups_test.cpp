// A page's blank popups: the first web address a popup is pointed at is loaded to see its answer,
// which is saved in the shell or handed to the browser, once; popups pointed at nothing else, or
// left blank, close; a window holds a few at most.
#include "src/shell/gtk/blank_popups.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/unit/table_cases.h"

namespace vc::shell::gtk {
namespace {

using vc::test::PrintTo;
using Step = BlankPopups::Step;
using Outcome = BlankPopups::Outcome;

enum class Event { kNavigation, kAnswer, kSavedAnswer, kFailure };

struct Move {
  Event event;
  const char* address = "";
  // kNavigation: the step expected; the others: the outcome.
  Step step = Step::kLoad;
  Outcome outcome = Outcome::kNone;
};

constexpr Move go(const char* address, Step step) { return {Event::kNavigation, address, step}; }
constexpr Move answer(Outcome outcome) { return {Event::kAnswer, "", Step::kLoad, outcome}; }
constexpr Move saved(Outcome outcome) { return {Event::kSavedAnswer, "", Step::kLoad, outcome}; }
constexpr Move failure(Outcome outcome) { return {Event::kFailure, "", Step::kLoad, outcome}; }

constexpr const char* kExport = "https://www.vellumcove.com/app/export?doc=1";
constexpr const char* kSignIn = "https://accounts.example/authorize";

struct PopupCase {
  const char* name;
  std::vector<Move> moves;
  const char* address;  // the popup's address at the end
};

const PopupCase kCases[] = {
    {"pointed_at_a_page_goes_to_the_browser_once",
     {go("about:blank", Step::kLoad), go(kSignIn, Step::kLoad),
      answer(Outcome::kOpenInBrowserAndClose), answer(Outcome::kNone)},
     kSignIn},
    {"pointed_at_an_export_saves_it",
     {go(kExport, Step::kLoad), saved(Outcome::kDownload), saved(Outcome::kNone)},
     kExport},
    {"redirects_of_the_pointed_address_are_followed",
     {go(kExport, Step::kLoad), go(kSignIn, Step::kLoad),
      answer(Outcome::kOpenInBrowserAndClose)},
     kExport},
    {"a_failed_load_goes_to_the_browser",
     {go(kSignIn, Step::kLoad), failure(Outcome::kOpenInBrowserAndClose)},
     kSignIn},
    {"other_schemes_close_it",
     {go("mailto:someone@example.com", Step::kClose)}, ""},
    {"nothing_after_the_answer_is_followed",
     {go(kSignIn, Step::kLoad), answer(Outcome::kOpenInBrowserAndClose),
      go(kExport, Step::kClose)},
     kSignIn},
    // Blank all along: no answer to act on.
    {"a_blank_popup_has_no_answer", {go("about:blank", Step::kLoad), failure(Outcome::kNone)}, ""},
};

class BlankPopupsTest : public ::testing::TestWithParam<PopupCase> {};

TEST_P(BlankPopupsTest, ActsOnTheFirstWebAddressOnce) {
  BlankPopups popups;
  const auto now = BlankPopups::Clock::now();
  const BlankPopups::Id id = popups.open(now);
  ASSERT_NE(id, 0u);
  int index = 0;
  for (const Move& move : GetParam().moves) {
    SCOPED_TRACE("move " + std::to_string(index++));
    switch (move.event) {
      case Event::kNavigation: EXPECT_EQ(popups.navigation(id, move.address), move.step); break;
      case Event::kAnswer: EXPECT_EQ(popups.answered(id, false, now), move.outcome); break;
      case Event::kSavedAnswer: EXPECT_EQ(popups.answered(id, true, now), move.outcome); break;
      case Event::kFailure: EXPECT_EQ(popups.failed(id, now), move.outcome); break;
    }
  }
  EXPECT_EQ(popups.address(id), GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(Table, BlankPopupsTest, ::testing::ValuesIn(kCases),
                         vc::test::CaseName());

TEST(BlankPopupsLimits, AWindowHoldsAFewAndBlankOnesExpire) {
  using std::chrono::seconds;
  const auto start = BlankPopups::Clock::now();
  BlankPopups popups;
  std::vector<BlankPopups::Id> ids;
  for (size_t i = 0; i < BlankPopups::kMostOpen; ++i) ids.push_back(popups.open(start + seconds(i)));
  EXPECT_EQ(popups.open(start), 0u) << "one more than a window holds";
  // The first is pointed somewhere and waits for its answer: it does not expire meanwhile.
  EXPECT_EQ(popups.navigation(ids[0], kSignIn), Step::kLoad);
  EXPECT_EQ(popups.next_expiry(), start + seconds(1) + BlankPopups::kLifetime);
  EXPECT_EQ(popups.expired(start + seconds(1) + BlankPopups::kLifetime),
            (std::vector<BlankPopups::Id>{ids[1]}));
  // Once answered (a download handed on, say), it closes a lifetime later if nothing closed it.
  EXPECT_EQ(popups.answered(ids[0], true, start + seconds(20)), Outcome::kDownload);
  EXPECT_TRUE(popups.downloads(ids[0]));
  EXPECT_EQ(popups.expired(start + seconds(20) + BlankPopups::kLifetime),
            (std::vector<BlankPopups::Id>{ids[0], ids[1], ids[2], ids[3]}));
  popups.closed(ids[1]);
  EXPECT_NE(popups.open(start + seconds(7)), 0u) << "a closed popup frees its place";
  EXPECT_EQ(popups.navigation(ids[1], kSignIn), Step::kClose) << "a closed popup loads nothing";
}

TEST(BlankPopupsAddresses, BlankMeansNoneOrAboutBlank) {
  EXPECT_TRUE(BlankPopups::is_blank(""));
  EXPECT_TRUE(BlankPopups::is_blank("about:blank"));
  EXPECT_FALSE(BlankPopups::is_blank("about:srcdoc"));
  EXPECT_FALSE(BlankPopups::is_blank("https://www.vellumcove.com/app"));
}

}  // namespace
}  // namespace vc::shell::gtk
