#include "src/shell/gtk/save_questions.h"

namespace vc::shell::gtk {

SaveQuestions::Start SaveQuestions::started(const DownloadOffer& offer,
                                            UserActivation& activation,
                                            UserActivation::Clock::time_point now) {
  // The engine's gesture says the navigation was the user's in its own document; the window's
  // press, used up here, makes it one download per press.
  if (!offer.from_app_page && !(offer.user_gesture && activation.consume(now))) {
    return {drops_.event("", now) == BurstLimit::Verdict::kDropAndSay ? Admission::kDropAndSay
                                                                       : Admission::kDrop};
  }
  const Ticket ticket = next_ticket_++;
  Download& download = downloads_[ticket];
  download.started_during_question = question_open();
  download.questions_at_start = questions_asked_;
  return {Admission::kAdmit, ticket};
}

SaveQuestions::Action SaveQuestions::destination_asked(Ticket download) {
  auto found = downloads_.find(download);
  if (found == downloads_.end()) return Action::kCancel;  // not one of the window's
  Download& asked = found->second;
  if (asked.phase != Phase::kStarted) return Action::kNone;
  if (asked.started_during_question || asked.questions_at_start != questions_asked_ ||
      question_open()) {
    asked.phase = Phase::kCancelled;
    return Action::kCancel;
  }
  asked.phase = Phase::kAsking;
  open_question_ = download;
  ++questions_asked_;
  return Action::kAsk;
}

SaveQuestions::Action SaveQuestions::answered(Ticket download, bool place_chosen) {
  close_question(download);
  auto found = downloads_.find(download);
  // Answered already, or the download finished while its question was open (the engine gave up
  // on it): nothing is left to save or cancel.
  if (found == downloads_.end() || found->second.phase != Phase::kAsking) return Action::kNone;
  found->second.phase = place_chosen ? Phase::kSaving : Phase::kCancelled;
  return place_chosen ? Action::kSave : Action::kCancel;
}

SaveQuestions::Action SaveQuestions::question_gone(Ticket download) {
  close_question(download);
  auto found = downloads_.find(download);
  if (found == downloads_.end() || found->second.phase != Phase::kAsking) return Action::kNone;
  // Gone before any answer (with its window): nothing is saved.
  found->second.phase = Phase::kCancelled;
  return Action::kCancel;
}

SaveQuestions::Action SaveQuestions::replace_asked(Ticket download, const std::string& path) {
  auto found = downloads_.find(download);
  if (found == downloads_.end() || found->second.phase != Phase::kAsking) return Action::kNone;
  Download& asked = found->second;
  if (asked.replace_question_open) return Action::kNone;
  if (asked.replace_confirmed == path) {
    asked.replace_confirmed.reset();
    return Action::kSave;
  }
  asked.replace_confirmed.reset();
  asked.replace_question_open = true;
  return Action::kAsk;
}

SaveQuestions::Action SaveQuestions::replace_answered(Ticket download, const std::string& path,
                                                      bool replace) {
  auto found = downloads_.find(download);
  if (found == downloads_.end() || !found->second.replace_question_open) return Action::kNone;
  Download& asked = found->second;
  asked.replace_question_open = false;
  if (!replace || asked.phase != Phase::kAsking) return Action::kNone;
  asked.replace_confirmed = path;
  return Action::kSave;
}

void SaveQuestions::failed(Ticket download, bool cancelled) {
  auto found = downloads_.find(download);
  if (found == downloads_.end()) return;
  Phase& phase = found->second.phase;
  if (cancelled) {
    // After the place was chosen too (the window closed): nothing to show, nothing kept.
    phase = Phase::kCancelled;
  } else if (phase == Phase::kSaving) {
    phase = Phase::kFailed;
  }
}

SaveQuestions::Ending SaveQuestions::finished(Ticket download) {
  auto found = downloads_.find(download);
  if (found == downloads_.end()) return Ending::kNothingSaved;
  const Phase phase = found->second.phase;
  downloads_.erase(found);
  switch (phase) {
    case Phase::kSaving: return Ending::kSaved;
    case Phase::kFailed: return Ending::kFailed;
    default: return Ending::kNothingSaved;
  }
}

void SaveQuestions::close_question(Ticket download) {
  if (open_question_ == download) open_question_.reset();
}

}  // namespace vc::shell::gtk
