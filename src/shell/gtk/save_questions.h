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
//
// Before any of that, a download offered by another origin than the app's (download_offers.h) is
// admitted only with the user's activation, as browsers require of a frame of another origin: the
// engine counted its navigation as the user's, and the user pressed a key or button in the window
// moments ago (user_activation.h), a press that it uses up. Without both it is cancelled before
// any question, and each run of such drops is told once. The app's own pages need neither.
//
// Replacing a file is never the default answer. When the chosen name exists, the dialog asks
// again, with Cancel as the default, so that pressing Return twice, as when typing, keeps the
// file; only an explicit Replace lets the dialog answer with that name.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "src/shell/burst_limit.h"
#include "src/shell/gtk/download_offers.h"
#include "src/shell/user_activation.h"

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

  // Whether a download that started goes on towards its question.
  enum class Admission {
    kAdmit,       // it goes on (to its question, or as one of a pile)
    kDropAndSay,  // another origin's, without the user: cancel it, and say so for this run
    kDrop,        // the same, in a run of drops already told
  };
  struct Start {
    Admission admission = Admission::kAdmit;
    Ticket ticket = 0;  // 0 when dropped: the download is none of the window's
  };
  // A run of drops ends once this long has passed without one.
  static constexpr UserActivation::Clock::duration kDropRun = std::chrono::seconds(10);

  // How a download that finished ends for the user.
  enum class Ending {
    kNothingSaved,  // cancelled, or failed before a place was chosen: nothing to show
    kSaved,         // the transfer is complete: move it into place and say so
    kFailed,        // failed after a place was chosen: say why, keep what it was to replace
  };

  // The engine started a download in the window at now, offered as offer says. One of another
  // origin's uses the window's activation up when it is admitted.
  Start started(const DownloadOffer& offer, UserActivation& activation,
                UserActivation::Clock::time_point now);
  // The engine asks where to save it: kAsk or kCancel.
  Action destination_asked(Ticket download);
  // The dialog's response; place_chosen: the user chose where to save. kSave or kCancel for the
  // first answer, kNone after that.
  Action answered(Ticket download, bool place_chosen);
  // The dialog is gone (after its response, or with the window): kCancel when it had no answer.
  Action question_gone(Ticket download);
  // The dialog asks whether to replace the existing file at path, the place chosen: kAsk to ask
  // (Cancel the default), kSave to let the dialog answer with it (the user chose Replace for that
  // path), kNone to stay in the dialog (a replace question is open already, or this is no
  // question of the window's).
  Action replace_asked(Ticket download, const std::string& path);
  // The replace question's answer (Cancel, Escape, or the question gone: replace false): kSave to
  // have the dialog answer again with path, which replace_asked then lets through; kNone to stay
  // in the dialog.
  Action replace_answered(Ticket download, const std::string& path, bool replace);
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
    // Its replace question is open.
    bool replace_question_open = false;
    // The existing file the user chose to replace, until the dialog answers with it.
    std::optional<std::string> replace_confirmed;
  };

  // Ends the open question if it is download's.
  void close_question(Ticket download);

  std::map<Ticket, Download> downloads_;
  Ticket next_ticket_ = 1;
  uint64_t questions_asked_ = 0;
  std::optional<Ticket> open_question_;
  // Every drop counts as over the bound: only its runs are told.
  BurstLimit drops_{0, kDropRun};
};

}  // namespace vc::shell::gtk
