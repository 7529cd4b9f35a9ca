// The save questions of one window: which of the downloads its pages start is asked about, and
// which is cancelled without a word, kept from the engine's download and dialog events without
// touching either, so that the rules can be tested alone (downloads.h applies the verdicts).
//
// One question at a time: a page that offers many files at once gets the first asked about and
// the rest cancelled, instead of a pile of dialogs or a string of them. The engine holds back the
// destination question of the others until the first is answered, so a download that started
// before the first question opened reaches its own only after it: a question asked since a
// download started marks it as one of the pile too. A download that starts once the window's
// questions are all answered is asked about again.
//
// Every download that reaches its question is answered exactly once: the dialog's response and
// its destruction both arrive (destruction alone when the window closes with the dialog open),
// and only the first of them acts.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

namespace vc::shell::gtk {

class SaveQuestions {
 public:
  // One download of the window, from its start until it has finished.
  using Ticket = uint64_t;

  // What to do with a download, in answer to an event of its question.
  enum class Action {
    kNone,    // nothing: it was answered already, or it has finished
    kAsk,     // open its save dialog; the window's question is open until it is answered
    kCancel,  // cancel it: one of a pile, declined, or the dialog went without an answer
    kSave,    // save it where the user chose
  };

  // How a download that finished ends for the user.
  enum class Ending {
    kNothingSaved,  // cancelled, or failed before a place was chosen: nothing to show
    kSaved,         // the transfer is complete: move it into place and say so
    kFailed,        // failed after a place was chosen: say why, keep what it was to replace
  };

  // The engine started a download in the window.
  Ticket started();
  // The engine asks where to save it: kAsk or kCancel.
  Action destination_asked(Ticket download);
  // The dialog's response; place_chosen: the user chose where to save. kSave or kCancel for the
  // first answer, kNone after that.
  Action answered(Ticket download, bool place_chosen);
  // The dialog is gone (after its response, or with the window): kCancel when it had no answer.
  Action question_gone(Ticket download);
  // The engine says the download failed; cancelled: by a cancel (ours, or the engine's as the
  // window closed).
  void failed(Ticket download, bool cancelled);
  // The engine is done with the download (after a failure too); the ticket is forgotten.
  Ending finished(Ticket download);

  // Whether a question is open in the window.
  bool question_open() const { return open_question_.has_value(); }

 private:
  enum class Phase {
    kStarted,    // its question has not come yet
    kAsking,     // its question is open
    kSaving,     // a place was chosen: the transfer goes on
    kCancelled,  // answered without a place, or cancelled since
    kFailed,     // failed after a place was chosen
  };
  struct Download {
    Phase phase = Phase::kStarted;
    // It started while another download's question was open.
    bool started_during_question = false;
    // How many questions the window had asked when it started.
    uint64_t questions_at_start = 0;
  };

  // Ends the open question if it is download's.
  void close_question(Ticket download);

  std::map<Ticket, Download> downloads_;
  Ticket next_ticket_ = 1;
  uint64_t questions_asked_ = 0;
  std::optional<Ticket> open_question_;
};

}  // namespace vc::shell::gtk
