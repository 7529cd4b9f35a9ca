// The one-question rule of a window's downloads, as sequences of the engine's download events
// and the save dialog's: which download is admitted at all (another origin's needs the user),
// which is asked about, which is cancelled as one of a pile, that each is answered exactly once,
// that replacing a file takes an explicit answer, and how each ends for the user.
#include "src/shell/gtk/save_questions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace vc::shell::gtk {
namespace {

using Action = SaveQuestions::Action;
using Ending = SaveQuestions::Ending;

enum class Event {
  kPressed,    // the user pressed a key or button in the window's page (no download)
  kStarted,    // the engine started the download, offered by the app's own page
  kOtherStarted,           // ... offered by another origin, the engine counting it the user's
  kOtherStartedNoGesture,  // ... offered by another origin, without the engine's gesture
  kAsked,      // the engine asks where to save it
  kSaved,      // the dialog's response: a place was chosen
  kDeclined,   // the dialog's response: Cancel (or Escape)
  kGone,       // the dialog is destroyed
  kFailed,     // the transfer failed (the network, the disk)
  kCancelled,  // the engine reports it cancelled
  kFinished,   // the engine is done with it
  kReplaceAsked,  // the dialog asks whether to replace the existing file at the step's path
  kReplaced,      // the replace question's answer: Replace
  kKept,          // the replace question's answer: Cancel, Escape, or the question gone
};

// What the step returned: an action for the question's events, an ending for kFinished, and an
// admission for the starts (kNone: admitted).
enum class Verdict {
  kNone,
  kAsk,
  kCancel,
  kSave,
  kNothingSaved,
  kSaved,
  kFailed,
  kDropAndSay,
  kDrop,
};

// gtest prints a verdict by this name.
void PrintTo(Verdict verdict, std::ostream* out) {
  constexpr const char* kNames[] = {"none",   "ask",    "cancel",        "save", "nothing saved",
                                    "saved", "failed", "drop and say", "drop"};
  *out << kNames[static_cast<int>(verdict)];
}

constexpr const char* kNotes = "/home/user/Downloads/notes.txt";

struct Step {
  Event event;
  int download;  // the test's own number for the download
  Verdict verdict = Verdict::kNone;
  int at = 0;                  // seconds since the first step
  const char* path = kNotes;   // the existing file of kReplaceAsked, kReplaced and kKept
};

struct QuestionCase {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const QuestionCase& question_case, std::ostream* out) { *out << question_case.name; }

using E = Event;
using V = Verdict;

const QuestionCase kCases[] = {
    {"single_download_saved",
     {{E::kStarted, 1}, {E::kAsked, 1, V::kAsk}, {E::kSaved, 1, V::kSave}, {E::kGone, 1},
      {E::kFinished, 1, V::kSaved}}},
    // Cancel in the dialog: the engine reports the cancel we made, and nothing is shown.
    {"single_download_declined",
     {{E::kStarted, 1}, {E::kAsked, 1, V::kAsk}, {E::kDeclined, 1, V::kCancel}, {E::kGone, 1},
      {E::kCancelled, 1}, {E::kFinished, 1, V::kNothingSaved}}},
    // A page offers three files at once: all start before any question opens, and the engine
    // asks about the others only once the first is answered.
    {"pile_of_three_asks_about_the_first",
     {{E::kStarted, 1}, {E::kStarted, 2}, {E::kStarted, 3}, {E::kAsked, 1, V::kAsk},
      {E::kSaved, 1, V::kSave}, {E::kGone, 1}, {E::kAsked, 2, V::kCancel},
      {E::kCancelled, 2}, {E::kFinished, 2, V::kNothingSaved}, {E::kAsked, 3, V::kCancel},
      {E::kCancelled, 3}, {E::kFinished, 3, V::kNothingSaved}, {E::kFinished, 1, V::kSaved}}},
    // The same pile, with the engine asking about the others while the first question is open.
    {"pile_asked_about_during_the_question",
     {{E::kStarted, 1}, {E::kStarted, 2}, {E::kStarted, 3}, {E::kAsked, 1, V::kAsk},
      {E::kAsked, 2, V::kCancel}, {E::kAsked, 3, V::kCancel}, {E::kDeclined, 1, V::kCancel},
      {E::kGone, 1}}},
    // Started before the first question opened, asked about only after it was answered: one of
    // the pile, not a second question.
    {"started_before_the_question_asked_after_it",
     {{E::kStarted, 1}, {E::kStarted, 2}, {E::kAsked, 1, V::kAsk},
      {E::kDeclined, 1, V::kCancel}, {E::kGone, 1}, {E::kAsked, 2, V::kCancel}}},
    {"started_during_the_question_asked_after_it",
     {{E::kStarted, 1}, {E::kAsked, 1, V::kAsk}, {E::kStarted, 2}, {E::kSaved, 1, V::kSave},
      {E::kGone, 1}, {E::kAsked, 2, V::kCancel}}},
    // The window closes with the question open: the dialog goes with it, unanswered, and the
    // download is cancelled by that alone.
    {"window_closes_with_the_question_open",
     {{E::kStarted, 1}, {E::kAsked, 1, V::kAsk}, {E::kGone, 1, V::kCancel}, {E::kCancelled, 1},
      {E::kFinished, 1, V::kNothingSaved}}},
    // Once the window's question is answered, the page's next download is asked about again.
    {"second_download_after_the_first_was_answered",
     {{E::kStarted, 1}, {E::kAsked, 1, V::kAsk}, {E::kSaved, 1, V::kSave}, {E::kGone, 1},
      {E::kStarted, 2}, {E::kAsked, 2, V::kAsk}, {E::kDeclined, 2, V::kCancel}, {E::kGone, 2},
      {E::kFinished, 1, V::kSaved}, {E::kStarted, 3}, {E::kAsked, 3, V::kAsk}}},
    {"failure_after_the_place_was_chosen",
     {{E::kStarted, 1}, {E::kAsked, 1, V::kAsk}, {E::kSaved, 1, V::kSave}, {E::kGone, 1},
      {E::kFailed, 1}, {E::kFinished, 1, V::kFailed}}},
    // Saving had begun when the window closed: the engine's cancel leaves nothing to show.
    {"cancelled_after_the_place_was_chosen",
     {{E::kStarted, 1}, {E::kAsked, 1, V::kAsk}, {E::kSaved, 1, V::kSave}, {E::kGone, 1},
      {E::kCancelled, 1}, {E::kFinished, 1, V::kNothingSaved}}},
    {"failure_before_any_question",
     {{E::kStarted, 1}, {E::kFailed, 1}, {E::kFinished, 1, V::kNothingSaved}}},
    // The transfer ended while its question was open: the answer then has nothing to act on,
    // and the next download is asked about.
    {"finished_while_its_question_was_open",
     {{E::kStarted, 1}, {E::kAsked, 1, V::kAsk}, {E::kFailed, 1},
      {E::kFinished, 1, V::kNothingSaved}, {E::kSaved, 1, V::kNone}, {E::kGone, 1},
      {E::kStarted, 2}, {E::kAsked, 2, V::kAsk}}},

    // Offers of another origin (a frame inside the app page, or another host's page at the top).
    {"other_origin_without_the_user_dropped_before_any_question",
     {{E::kOtherStartedNoGesture, 1, V::kDropAndSay}, {E::kStarted, 2}, {E::kAsked, 2, V::kAsk}}},
    {"other_origin_with_a_press_and_the_engines_gesture_asked_about",
     {{E::kPressed, 0}, {E::kOtherStarted, 1, V::kNone, 1}, {E::kAsked, 1, V::kAsk, 1}}},
    // The user clicked elsewhere in the window; the frame's own script offered on a timer.
    {"press_elsewhere_without_the_engines_gesture_dropped",
     {{E::kPressed, 0}, {E::kOtherStartedNoGesture, 1, V::kDropAndSay}}},
    // A gesture the engine passed on from an earlier press, with no press in the window now.
    {"engines_gesture_without_a_press_dropped",
     {{E::kOtherStarted, 1, V::kDropAndSay}}},
    {"press_too_long_ago_dropped",
     {{E::kPressed, 0}, {E::kOtherStarted, 1, V::kDropAndSay, 5}}},
    // One press buys one offer: a click that starts many gets the first.
    {"one_press_admits_one_other_origin_offer",
     {{E::kPressed, 0}, {E::kOtherStarted, 1}, {E::kOtherStarted, 2, V::kDropAndSay},
      {E::kPressed, 0, V::kNone, 1}, {E::kOtherStarted, 3, V::kNone, 1}}},
    // The app's own offers do not use the press up.
    {"app_page_offer_leaves_the_press",
     {{E::kPressed, 0}, {E::kStarted, 1}, {E::kOtherStarted, 2}}},
    // One line for a run of drops, however long it goes on; a new run once one is quiet for 10 s.
    {"run_of_drops_told_once",
     {{E::kOtherStartedNoGesture, 1, V::kDropAndSay}, {E::kOtherStartedNoGesture, 2, V::kDrop, 1},
      {E::kOtherStartedNoGesture, 3, V::kDrop, 9}, {E::kOtherStartedNoGesture, 4, V::kDrop, 18},
      {E::kOtherStartedNoGesture, 5, V::kDropAndSay, 28}}},

    // The replace question: Return, Return keeps the file; only Replace answers with the name.
    {"replace_question_default_keeps_the_file",
     {{E::kStarted, 1}, {E::kAsked, 1, V::kAsk}, {E::kReplaceAsked, 1, V::kAsk},
      {E::kKept, 1}, {E::kDeclined, 1, V::kCancel}, {E::kGone, 1}, {E::kCancelled, 1},
      {E::kFinished, 1, V::kNothingSaved}}},
    {"replace_chosen_lets_the_dialog_answer_with_the_name",
     {{E::kStarted, 1}, {E::kAsked, 1, V::kAsk}, {E::kReplaceAsked, 1, V::kAsk},
      {E::kReplaced, 1, V::kSave}, {E::kReplaceAsked, 1, V::kSave}, {E::kSaved, 1, V::kSave},
      {E::kGone, 1}, {E::kFinished, 1, V::kSaved}}},
    // Return pressed again before the question took the keyboard: no second question.
    {"replace_asked_again_while_its_question_is_open",
     {{E::kStarted, 1}, {E::kAsked, 1, V::kAsk}, {E::kReplaceAsked, 1, V::kAsk},
      {E::kReplaceAsked, 1, V::kNone}, {E::kKept, 1}, {E::kReplaceAsked, 1, V::kAsk}}},
    // Replace was chosen for one name; the dialog then answers with another existing one.
    {"replace_of_another_name_asked_again",
     {{E::kStarted, 1}, {E::kAsked, 1, V::kAsk}, {E::kReplaceAsked, 1, V::kAsk},
      {E::kReplaced, 1, V::kSave}, {E::kReplaceAsked, 1, V::kAsk, 0, "/home/user/other.txt"}}},
    // The window closed with the replace question open: nothing to answer any more.
    {"replace_answered_after_the_dialog_went",
     {{E::kStarted, 1}, {E::kAsked, 1, V::kAsk}, {E::kReplaceAsked, 1, V::kAsk},
      {E::kGone, 1, V::kCancel}, {E::kReplaced, 1, V::kNone}}},
    {"replace_asked_of_a_dropped_download",
     {{E::kOtherStartedNoGesture, 1, V::kDropAndSay}, {E::kReplaceAsked, 1, V::kNone}}},
};

Verdict verdict_of(Action action) {
  switch (action) {
    case Action::kNone: return Verdict::kNone;
    case Action::kAsk: return Verdict::kAsk;
    case Action::kCancel: return Verdict::kCancel;
    case Action::kSave: return Verdict::kSave;
  }
  return Verdict::kNone;
}

Verdict verdict_of(SaveQuestions::Admission admission) {
  switch (admission) {
    case SaveQuestions::Admission::kAdmit: return Verdict::kNone;
    case SaveQuestions::Admission::kDropAndSay: return Verdict::kDropAndSay;
    case SaveQuestions::Admission::kDrop: return Verdict::kDrop;
  }
  return Verdict::kNone;
}

Verdict verdict_of(Ending ending) {
  switch (ending) {
    case Ending::kNothingSaved: return Verdict::kNothingSaved;
    case Ending::kSaved: return Verdict::kSaved;
    case Ending::kFailed: return Verdict::kFailed;
  }
  return Verdict::kNone;
}

class SaveQuestionsTest : public ::testing::TestWithParam<QuestionCase> {};

// Every step's verdict, in order: the answers after the first (a dialog's destruction after its
// response) return kNone, which is what makes each download answered exactly once.
TEST_P(SaveQuestionsTest, AsksOneQuestionAtATime) {
  SaveQuestions questions;
  UserActivation activation;
  std::map<int, SaveQuestions::Ticket> tickets;
  // Starts a download offered as given, at now; its verdict.
  auto start = [&](const Step& step, bool from_app_page, bool user_gesture,
                   UserActivation::Clock::time_point now) {
    const SaveQuestions::Start started =
        questions.started({from_app_page, user_gesture, "https://files.example"}, activation, now);
    tickets[step.download] = started.ticket;
    return verdict_of(started.admission);
  };
  for (size_t index = 0; index < GetParam().steps.size(); ++index) {
    const Step& step = GetParam().steps[index];
    SCOPED_TRACE("step " + std::to_string(index) + ", download " + std::to_string(step.download));
    const bool starts = step.event == Event::kStarted || step.event == Event::kOtherStarted ||
                        step.event == Event::kOtherStartedNoGesture;
    if (!starts && step.event != Event::kPressed) {
      ASSERT_TRUE(tickets.count(step.download)) << "not started";
    }
    const SaveQuestions::Ticket ticket = tickets[step.download];
    const auto now = UserActivation::Clock::time_point{} + std::chrono::seconds(step.at);
    Verdict seen = Verdict::kNone;
    switch (step.event) {
      case Event::kPressed: activation.activated(now); break;
      case Event::kStarted: seen = start(step, true, false, now); break;
      case Event::kOtherStarted: seen = start(step, false, true, now); break;
      case Event::kOtherStartedNoGesture: seen = start(step, false, false, now); break;
      case Event::kAsked: seen = verdict_of(questions.destination_asked(ticket)); break;
      case Event::kSaved: seen = verdict_of(questions.answered(ticket, true)); break;
      case Event::kDeclined: seen = verdict_of(questions.answered(ticket, false)); break;
      case Event::kGone: seen = verdict_of(questions.question_gone(ticket)); break;
      case Event::kFailed: questions.failed(ticket, false); break;
      case Event::kCancelled: questions.failed(ticket, true); break;
      case Event::kFinished: seen = verdict_of(questions.finished(ticket)); break;
      case Event::kReplaceAsked:
        seen = verdict_of(questions.replace_asked(ticket, step.path));
        break;
      case Event::kReplaced:
        seen = verdict_of(questions.replace_answered(ticket, step.path, true));
        break;
      case Event::kKept:
        seen = verdict_of(questions.replace_answered(ticket, step.path, false));
        break;
    }
    EXPECT_EQ(seen, step.verdict);
    // A question is open from its kAsk until its dialog's response or destruction.
    if (seen == Verdict::kAsk) {
      EXPECT_TRUE(questions.question_open());
    }
    if (step.event == Event::kGone) {
      EXPECT_FALSE(questions.question_open());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SaveQuestionsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vc::shell::gtk
