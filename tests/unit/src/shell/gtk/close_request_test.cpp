// The close request's rules: when the window goes, when the page or the user keeps it, that a
// check, limit or question left over from an older request changes nothing, and that a page's own
// window.close() is a close request like the user's on the app's pages and refused elsewhere.
#include "src/shell/gtk/close_request.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vc::shell::gtk {

using Action = CloseRequest::Action;
using Kind = Action::Kind;

void PrintTo(const Action& action, std::ostream* out) {
  static constexpr const char* kNames[] = {
      "LetClose",          "TryClose",    "CheckPage",        "StartAnswerLimit",
      "CancelAnswerLimit", "CloseWindow", "CloseWindowLater", "RequestClose",
      "RefusePageClose",
  };
  *out << kNames[static_cast<int>(action.kind)];
  if (action.kind == Kind::kCheckPage || action.kind == Kind::kStartAnswerLimit) {
    *out << "(" << action.serial << ")";
  }
}

namespace {

enum class Event {
  kCloseRequested,    // the page's process answers
  kCloseUnanswered,   // close requested while the engine reports the process as not answering
  kTryCloseReturned,
  kEngineClosed,      // the view's "close", the top-level document one of the app's pages
  kOtherPageClosed,   // the view's "close", the top-level document another host's
  kRequestedCloseRuns,  // expects `serial` 1 when the close goes on, 0 when it is dropped
  kQuestionOpened,    // expects `serial` as the request it belongs to (0: none)
  kLeave,             // the question opened for request `serial` is answered (0: none)
  kStay,
  kPageChecked,       // the check for request `serial` ends
  kAnswerLimitOver,   // the limit for request `serial` runs out
  kWindowGone,
};

struct Step {
  Event event;
  unsigned serial = 0;
  std::vector<Action> actions = {};
};

struct CloseCase {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const CloseCase& row, std::ostream* out) { *out << row.name; }

// Shorthands for the actions expected.
const Action kLetClose{Kind::kLetClose};
const Action kTryClose{Kind::kTryClose};
const Action kCancelLimit{Kind::kCancelAnswerLimit};
const Action kCloseWindow{Kind::kCloseWindow};
const Action kCloseWindowLater{Kind::kCloseWindowLater};
const Action kRequestClose{Kind::kRequestClose};
const Action kRefusePageClose{Kind::kRefusePageClose};
Action check(unsigned serial) { return {Kind::kCheckPage, serial}; }
Action limit(unsigned serial) { return {Kind::kStartAnswerLimit, serial}; }

// The first close request's way to the engine, the page still to answer.
std::vector<Step> asked(std::vector<Step> rest) {
  std::vector<Step> steps{{Event::kCloseRequested, 0, {kTryClose}},
                          {Event::kTryCloseReturned}};
  steps.insert(steps.end(), rest.begin(), rest.end());
  return steps;
}

const CloseCase kCases[] = {
    // No page or process to ask: the engine reports the close inside try_close.
    {"nothing_to_ask_closes_inside_try_close",
     {{Event::kCloseRequested, 0, {kTryClose}}, {Event::kEngineClosed, 0, {kCloseWindow}}}},
    // The page let the window go: its "close" is checked, and the check lets it go.
    {"page_lets_the_window_go",
     asked({{Event::kEngineClosed, 0, {check(1), limit(1)}},
            {Event::kPageChecked, 1, {kCloseWindow}},
            {Event::kAnswerLimitOver, 1},
            {Event::kWindowGone}})},
    {"stay_keeps_the_window",
     asked({{Event::kQuestionOpened, 1},
            {Event::kStay, 1, {check(1)}},
            // The engine gave up waiting before it had the answer: not a close.
            {Event::kEngineClosed},
            {Event::kPageChecked, 1},
            // And the next close asks the page again.
            {Event::kCloseRequested, 0, {kTryClose}}})},
    // The page's own window.close() after the user stayed: the engine asked the page inside it,
    // so it goes on to the layer's listener, which lets the window go.
    {"stay_then_the_pages_own_window_close",
     asked({{Event::kQuestionOpened, 1},
            {Event::kStay, 1, {check(1)}},
            {Event::kPageChecked, 1},
            {Event::kEngineClosed, 0, {kRequestClose}},
            {Event::kRequestedCloseRuns, 1},
            {Event::kWindowGone}})},
    {"leave_closes_on_the_engines_close",
     asked({{Event::kQuestionOpened, 1},
            {Event::kLeave, 1},
            {Event::kEngineClosed, 0, {kCloseWindow}}})},
    // The engine gave up waiting before the page asked: the close is held while checked...
    {"held_then_the_page_asks_and_the_user_leaves",
     asked({{Event::kEngineClosed, 0, {check(1), limit(1)}},
            {Event::kQuestionOpened, 1},
            {Event::kPageChecked, 1},
            {Event::kAnswerLimitOver, 1},
            {Event::kLeave, 1, {kCloseWindowLater}},
            // The window is going: a second click on its close box lets it go at once.
            {Event::kCloseRequested, 0, {kLetClose}}})},
    {"held_then_the_page_asks_and_the_user_stays",
     asked({{Event::kEngineClosed, 0, {check(1), limit(1)}},
            {Event::kQuestionOpened, 1},
            {Event::kStay, 1, {kCancelLimit}},
            {Event::kPageChecked, 1},
            {Event::kCloseRequested, 0, {kTryClose}}})},
    // ...and a page that never answers the check loses the window when the limit is over.
    {"held_and_the_page_never_answers",
     asked({{Event::kEngineClosed, 0, {check(1), limit(1)}},
            {Event::kAnswerLimitOver, 1, {kCloseWindow}},
            {Event::kPageChecked, 1}})},
    {"limit_over_while_a_question_is_open_waits_for_the_answer",
     asked({{Event::kEngineClosed, 0, {check(1), limit(1)}},
            {Event::kQuestionOpened, 1},
            {Event::kAnswerLimitOver, 1},
            {Event::kStay, 1}})},
    // The page asked before the engine gave up: no check, the answer decides.
    {"question_open_before_the_engines_close",
     asked({{Event::kQuestionOpened, 1},
            {Event::kEngineClosed},
            {Event::kLeave, 1, {kCloseWindowLater}}})},
    {"second_close_while_held_and_unasked_lets_it_go",
     asked({{Event::kEngineClosed, 0, {check(1), limit(1)}},
            {Event::kCloseRequested, 0, {kLetClose}}})},
    {"second_close_while_the_page_does_not_answer_lets_it_go",
     asked({{Event::kCloseUnanswered, 0, {kLetClose}}})},
    // The first request always asks: a page only slow for a moment is reported as not answering.
    {"first_close_asks_even_an_unanswering_page",
     {{Event::kCloseUnanswered, 0, {kTryClose}}}},
    {"second_close_while_a_question_is_open_asks_again",
     asked({{Event::kEngineClosed, 0, {check(1), limit(1)}},
            {Event::kQuestionOpened, 1},
            {Event::kCloseRequested, 0, {kCancelLimit, kTryClose}},
            {Event::kTryCloseReturned},
            // The first question's answer belongs to the first request.
            {Event::kLeave, 1},
            {Event::kEngineClosed, 0, {check(2), limit(2)}},
            {Event::kPageChecked, 2, {kCloseWindow}}})},
    // The user closes again while the first question is open, and the page asks once more:
    // the first question's Leave is not the second's.
    {"answer_to_an_older_requests_question",
     asked({{Event::kQuestionOpened, 1},
            {Event::kCloseRequested, 0, {kTryClose}},
            {Event::kTryCloseReturned},
            {Event::kQuestionOpened, 2},
            {Event::kLeave, 1},
            {Event::kStay, 2, {check(2)}},
            {Event::kPageChecked, 2}})},
    // Request 1 ended with Stay while its check was still out; request 2 is held when that
    // check and request 1's limit come back: neither says anything about request 2.
    {"late_check_and_limit_of_an_older_request",
     asked({{Event::kEngineClosed, 0, {check(1), limit(1)}},
            {Event::kQuestionOpened, 1},
            {Event::kStay, 1, {kCancelLimit}},
            {Event::kCloseRequested, 0, {kTryClose}},
            {Event::kTryCloseReturned},
            {Event::kEngineClosed, 0, {check(2), limit(2)}},
            {Event::kPageChecked, 1},
            {Event::kAnswerLimitOver, 1},
            {Event::kPageChecked, 2, {kCloseWindow}}})},
    {"late_check_of_an_older_stay",
     asked({{Event::kQuestionOpened, 1},
            {Event::kStay, 1, {check(1)}},
            {Event::kCloseRequested, 0, {kTryClose}},
            {Event::kTryCloseReturned},
            {Event::kQuestionOpened, 2},
            {Event::kStay, 2, {check(2)}},
            // Request 1's check does not end request 2's Stay: its late "close" is still no
            // close.
            {Event::kPageChecked, 1},
            {Event::kEngineClosed},
            {Event::kPageChecked, 2},
            // Now it is the page's own window.close().
            {Event::kEngineClosed, 0, {kRequestClose}}})},
    {"guard_gone_while_a_question_is_open",
     asked({{Event::kEngineClosed, 0, {check(1), limit(1)}},
            {Event::kQuestionOpened, 1},
            {Event::kWindowGone},
            {Event::kLeave, 1},
            {Event::kPageChecked, 1},
            {Event::kAnswerLimitOver, 1}})},
    {"guard_gone_while_the_page_is_asked",
     asked({{Event::kWindowGone}, {Event::kEngineClosed}, {Event::kQuestionOpened, 0}})},
    // An app page's own window.close(), which ran the page's handlers and question inside it,
    // goes on to the layer's listener from the main loop; one at a time, however often it calls.
    {"app_pages_own_window_close_goes_on_to_the_listener",
     {{Event::kEngineClosed, 0, {kRequestClose}},
      {Event::kEngineClosed},
      {Event::kRequestedCloseRuns, 1},
      {Event::kWindowGone},
      {Event::kEngineClosed}}},
    // The layer's listener kept the window (close_requested never came): the next window.close()
    // asks again.
    {"app_pages_close_kept_by_the_listener",
     {{Event::kEngineClosed, 0, {kRequestClose}},
      {Event::kRequestedCloseRuns, 1},
      {Event::kEngineClosed, 0, {kRequestClose}}}},
    // The user closed the window before the page's request ran: that one is dropped, and the
    // user's goes on alone.
    {"app_pages_close_after_the_user_closed",
     {{Event::kEngineClosed, 0, {kRequestClose}},
      {Event::kCloseRequested, 0, {kTryClose}},
      {Event::kTryCloseReturned},
      {Event::kRequestedCloseRuns, 0},
      {Event::kQuestionOpened, 1},
      {Event::kStay, 1, {check(1)}},
      {Event::kPageChecked, 1}}},
    // A page of another host at the top cannot end the window, however often it calls; the
    // user's close still works.
    {"another_hosts_page_cannot_close_the_window",
     {{Event::kOtherPageClosed, 0, {kRefusePageClose}},
      {Event::kOtherPageClosed, 0, {kRefusePageClose}},
      {Event::kCloseRequested, 0, {kTryClose}},
      {Event::kTryCloseReturned},
      {Event::kOtherPageClosed, 0, {check(1), limit(1)}},
      {Event::kPageChecked, 1, {kCloseWindow}}}},
    {"another_hosts_page_lets_the_users_close_go_inside_try_close",
     {{Event::kCloseRequested, 0, {kTryClose}}, {Event::kOtherPageClosed, 0, {kCloseWindow}}}},
    // After the user stayed on another host's page, its window.close() is still its own.
    {"another_hosts_page_closing_after_stay",
     asked({{Event::kQuestionOpened, 1},
            {Event::kStay, 1, {check(1)}},
            {Event::kPageChecked, 1},
            {Event::kOtherPageClosed, 0, {kRefusePageClose}}})},
    {"guard_gone_before_the_pages_close_runs",
     {{Event::kEngineClosed, 0, {kRequestClose}},
      {Event::kWindowGone},
      {Event::kRequestedCloseRuns, 0}}},
    // A reload's or a navigation's question is not the close request's business.
    {"question_with_no_close_under_way",
     {{Event::kQuestionOpened, 0},
      {Event::kLeave, 0},
      {Event::kCloseRequested, 0, {kTryClose}},
      {Event::kTryCloseReturned},
      {Event::kStay, 0},
      {Event::kEngineClosed, 0, {check(1), limit(1)}}}},
};

std::string describe(const Step& step, size_t index) {
  static constexpr const char* kEvents[] = {
      "CloseRequested",  "CloseUnanswered", "TryCloseReturned", "EngineClosed",
      "OtherPageClosed", "RequestedCloseRuns", "QuestionOpened", "Leave",
      "Stay",            "PageChecked",     "AnswerLimitOver",  "WindowGone",
  };
  return "step " + std::to_string(index) + ": " + kEvents[static_cast<int>(step.event)] + "(" +
         std::to_string(step.serial) + ")";
}

std::optional<unsigned> request(unsigned serial) {
  return serial == 0 ? std::nullopt : std::optional<unsigned>(serial);
}

class CloseRequestRulesTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseRequestRulesTest, ReturnsTheActionsInOrder) {
  CloseRequest close;
  const std::vector<Step>& steps = GetParam().steps;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    SCOPED_TRACE(describe(step, i));
    CloseRequest::Actions actions;
    switch (step.event) {
      case Event::kCloseRequested: actions = close.close_requested(true); break;
      case Event::kCloseUnanswered: actions = close.close_requested(false); break;
      case Event::kTryCloseReturned: close.try_close_returned(); break;
      case Event::kEngineClosed: actions = close.engine_closed(true); break;
      case Event::kOtherPageClosed: actions = close.engine_closed(false); break;
      case Event::kRequestedCloseRuns:
        EXPECT_EQ(close.requested_close_runs(), step.serial == 1);
        break;
      case Event::kQuestionOpened: EXPECT_EQ(close.question_opened(), request(step.serial)); break;
      case Event::kLeave: actions = close.question_answered(request(step.serial), true); break;
      case Event::kStay: actions = close.question_answered(request(step.serial), false); break;
      case Event::kPageChecked: actions = close.page_checked(step.serial); break;
      case Event::kAnswerLimitOver: actions = close.answer_limit_over(step.serial); break;
      case Event::kWindowGone: close.window_gone(); break;
    }
    EXPECT_EQ(actions, step.actions);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, CloseRequestRulesTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vc::shell::gtk
