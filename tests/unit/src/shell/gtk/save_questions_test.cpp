// The one-question rule of a window's downloads, as sequences of the engine's download events
// and the save dialog's: which download is asked about, which is cancelled as one of a pile, that
// each is answered exactly once, and how each ends for the user.
#include "src/shell/gtk/save_questions.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace vc::shell::gtk {
namespace {

using Action = SaveQuestions::Action;
using Ending = SaveQuestions::Ending;

enum class Event {
  kStarted,    // the engine started the download
  kAsked,      // the engine asks where to save it
  kSaved,      // the dialog's response: a place was chosen
  kDeclined,   // the dialog's response: Cancel (or Escape)
  kGone,       // the dialog is destroyed
  kFailed,     // the transfer failed (the network, the disk)
  kCancelled,  // the engine reports it cancelled
  kFinished,   // the engine is done with it
};

// What the step returned: an action for the question's events, an ending for kFinished.
enum class Verdict {
  kNone,
  kAsk,
  kCancel,
  kSave,
  kNothingSaved,
  kSaved,
  kFailed,
};

// gtest prints a verdict by this name.
void PrintTo(Verdict verdict, std::ostream* out) {
  constexpr const char* kNames[] = {"none", "ask", "cancel", "save",
                                    "nothing saved", "saved", "failed"};
  *out << kNames[static_cast<int>(verdict)];
}

struct Step {
  Event event;
  int download;  // the test's own number for the download
  Verdict verdict = Verdict::kNone;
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
  std::map<int, SaveQuestions::Ticket> tickets;
  for (size_t index = 0; index < GetParam().steps.size(); ++index) {
    const Step& step = GetParam().steps[index];
    SCOPED_TRACE("step " + std::to_string(index) + ", download " + std::to_string(step.download));
    if (step.event != Event::kStarted) {
      ASSERT_TRUE(tickets.count(step.download)) << "not started";
    }
    const SaveQuestions::Ticket ticket = tickets[step.download];
    Verdict seen = Verdict::kNone;
    switch (step.event) {
      case Event::kStarted: tickets[step.download] = questions.started(); break;
      case Event::kAsked: seen = verdict_of(questions.destination_asked(ticket)); break;
      case Event::kSaved: seen = verdict_of(questions.answered(ticket, true)); break;
      case Event::kDeclined: seen = verdict_of(questions.answered(ticket, false)); break;
      case Event::kGone: seen = verdict_of(questions.question_gone(ticket)); break;
      case Event::kFailed: questions.failed(ticket, false); break;
      case Event::kCancelled: questions.failed(ticket, true); break;
      case Event::kFinished: seen = verdict_of(questions.finished(ticket)); break;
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
