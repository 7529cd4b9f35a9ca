// What becomes of the blank popups a page opens: window.open() with no address or about:blank,
// often with a name that a form or link then aims at. Pages open them inside a click and point
// them somewhere once they know where (a sign-in page, an export, a page made after a fetch), so a
// page that gets no window object at all fails silently.
//
// The page gets a window object: a web view of its own, never shown to the user. The first
// http(s) address the page points it at is loaded, so that the answer can be seen:
// - an answer the engine saves rather than shows (an attachment, a type it cannot show) becomes a
//   download in the shell, with the app's cookies, and its save dialog; the popup then closes;
// - any other answer is not shown: the address goes to the browser, as every new window's does,
//   and the popup closes.
// A popup that is pointed at nothing else (mailto:, file: ...) closes, and so does one still blank
// a few seconds after it was opened, or still open a few seconds after its answer (a download it
// handed on that never started). A window holds a few popups at most.
//
// Plain C++, no engine types: the window's host feeds it what the engine does with each popup and
// applies what it answers.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vc::shell::gtk {

class BlankPopups {
 public:
  using Clock = std::chrono::steady_clock;
  using Id = std::uint64_t;

  // How many popups one window holds at once; a page's request for one more is refused.
  static constexpr std::size_t kMostOpen = 4;
  // How long a popup may stay blank, or open once answered, before it is closed.
  static constexpr Clock::duration kLifetime = std::chrono::seconds(5);

  // True for the addresses a new-window request makes a blank popup for: none, or about:blank.
  static bool is_blank(std::string_view address);

  // A new-window request for a blank address: the id of the popup to make, or 0 when the window
  // holds kMostOpen already (the request is refused).
  Id open(Clock::time_point now);

  enum class Step {
    kLoad,   // let the popup load the address
    kClose,  // refuse it and close the popup
  };
  // The popup's document is to go to address.
  Step navigation(Id id, std::string_view address);

  enum class Outcome {
    kDownload,               // save the answer in the shell, then close the popup
    kOpenInBrowserAndClose,  // refuse the answer, hand the address to the browser, close
    kNone,                   // not a popup's answer this record is waiting for
  };
  // The answer to the address the popup was pointed at arrived at now; saves: the engine would
  // save it rather than show it.
  Outcome answered(Id id, bool saves, Clock::time_point now);
  // The popup's load failed at now before any answer (no server, say): the browser may do
  // better.
  Outcome failed(Id id, Clock::time_point now);
  // Whether the popup handed its answer on as a download (its view goes once the download has
  // started).
  bool downloads(Id id) const;
  // The address the popup was pointed at, "" while it is blank.
  const std::string& address(Id id) const;

  // The popups to close at now: still blank kLifetime after they were opened, or still open
  // kLifetime after their answer; and when the next one will be due, if any.
  std::vector<Id> expired(Clock::time_point now) const;
  std::optional<Clock::time_point> next_expiry() const;

  // The popup is gone (closed by the shell, by the page, or with its window).
  void closed(Id id);
  std::size_t open_count() const { return popups_.size(); }

 private:
  struct Popup {
    Clock::time_point opened;
    std::string address;  // "" while blank
    std::optional<Clock::time_point> answered;
    bool downloads = false;
    // When it is to close, if nothing closes it before: none while it waits for its answer.
    std::optional<Clock::time_point> due() const;
  };
  Outcome conclude(Id id, Outcome outcome, Clock::time_point now);

  std::map<Id, Popup> popups_;
  Id last_id_ = 0;
};

}  // namespace vc::shell::gtk
