// The record of a view's top-level hops: every check of one hop agrees, and a refused hop opens the
// browser once however many checks it meets, as when the web process stops waiting for the gate's
// answer and lets the request go, so that its response is judged as well.
#include "src/shell/gtk/navigation_hops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/table_cases.h"

namespace vc::shell::gtk {
namespace {

using vc::test::PrintTo;
using Verdict = NavigationHops::Verdict;

constexpr const char* kApp = "https://www.vellumcove.com/app/doc";
constexpr const char* kPricing = "https://www.vellumcove.com/pricing";
constexpr const char* kHelp = "https://www.vellumcove.com/help";
constexpr const char* kBlocked = "https://blocked.example/";

NavigationVerdict policy(std::string_view address) {
  if (address == kApp) return NavigationVerdict::kAllow;
  if (address == kBlocked) return NavigationVerdict::kRefuse;
  return NavigationVerdict::kRefuseAndOpenExternally;
}

enum class Event {
  kNewNavigation,  // the navigation-action decision
  kCheck,          // the gate, the response or the failed load of a hop under way
  kLoadEnded,      // the top-level load committed or failed
};

struct Step {
  Event event;
  const char* address = "";
  Verdict expected = {};
};

constexpr Verdict kPass = {};
constexpr Verdict kOpen = {.refuse = true, .open_externally = true};
constexpr Verdict kStop = {.refuse = true, .open_externally = false};

struct HopCase {
  const char* name;
  std::vector<Step> steps;
  int policy_questions;  // how often the policy was asked in all
};

const HopCase kHopCases[] = {
    // The gate refused and opened, but the web process had stopped waiting: the request went out
    // and its response (or its failure) is the same hop.
    {"gate_then_response_of_the_same_hop_opens_once",
     {{Event::kCheck, kPricing, kOpen}, {Event::kCheck, kPricing, kStop},
      {Event::kCheck, kPricing, kStop}, {Event::kLoadEnded}},
     1},
    {"a_later_navigation_to_the_address_opens_again",
     {{Event::kCheck, kPricing, kOpen}, {Event::kLoadEnded}, {Event::kCheck, kPricing, kOpen},
      {Event::kCheck, kPricing, kStop}},
     2},
    {"each_refused_hop_of_a_redirect_chain_opens_once",
     {{Event::kCheck, kApp, kPass}, {Event::kCheck, kPricing, kOpen},
      {Event::kCheck, kHelp, kOpen}, {Event::kCheck, kPricing, kStop},
      {Event::kCheck, kHelp, kStop}},
     3},
    {"a_refusal_without_opening_stays_one",
     {{Event::kCheck, kBlocked, kStop}, {Event::kCheck, kBlocked, kStop}},
     1},
    // Refused at the action decision, a navigation makes no request: nothing else checks it, and
    // each one (each click) opens.
    {"navigations_refused_before_their_request_open_each_time",
     {{Event::kNewNavigation, kPricing, kOpen}, {Event::kNewNavigation, kPricing, kOpen}},
     2},
    {"a_navigation_refused_before_its_request_leaves_no_record",
     {{Event::kNewNavigation, kPricing, kOpen}, {Event::kCheck, kPricing, kOpen}},
     2},
    // Allowed at the action decision: the hop's later checks do not ask again.
    {"an_allowed_address_is_judged_once",
     {{Event::kNewNavigation, kApp, kPass}, {Event::kCheck, kApp, kPass},
      {Event::kLoadEnded}, {Event::kCheck, kApp, kPass}},
     1},
};

class NavigationHopsTest : public ::testing::TestWithParam<HopCase> {};

TEST_P(NavigationHopsTest, AgreesForEveryCheckOfAHop) {
  int questions = 0;
  NavigationHops hops([&](std::string_view address) {
    ++questions;
    return policy(address);
  });
  int index = 0;
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(index++));
    switch (step.event) {
      case Event::kNewNavigation: EXPECT_EQ(hops.new_navigation(step.address), step.expected); break;
      case Event::kCheck: EXPECT_EQ(hops.check(step.address), step.expected); break;
      case Event::kLoadEnded: hops.load_ended(); break;
    }
  }
  EXPECT_EQ(questions, GetParam().policy_questions);
}

INSTANTIATE_TEST_SUITE_P(Table, NavigationHopsTest, ::testing::ValuesIn(kHopCases),
                         vc::test::CaseName());

}  // namespace
}  // namespace vc::shell::gtk
