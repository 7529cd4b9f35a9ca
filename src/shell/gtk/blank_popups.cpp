/*
 * Keeps a record per popup whose address and answer time tell its stage: blank, waiting for an
 * answer, or answered. navigation() takes it from blank to waiting, answered() or failed() from
 * waiting to answered, and closed() erases it. Nothing here closes a popup: until closed() is
 * called, an expired id is returned again and counts towards the limit.
 */
#include "src/shell/gtk/blank_popups.h"

namespace vc::shell::gtk {
namespace {

bool is_web_address(std::string_view address) {
  return address.starts_with("http://") || address.starts_with("https://");
}

}  // namespace

bool BlankPopups::is_blank(std::string_view address) {
  return address.empty() || address == "about:blank";
}

BlankPopups::Id BlankPopups::open(Clock::time_point now) {
  if (popups_.size() >= kMostOpen) return 0;
  // Incremented before use, so 0 stays free for a refusal; a late event for a closed popup finds
  // no record.
  const Id id = ++last_id_;
  popups_.emplace(id, Popup{.opened = now});
  return id;
}

BlankPopups::Step BlankPopups::navigation(Id id, std::string_view address) {
  auto popup = popups_.find(id);
  if (popup == popups_.end()) return Step::kClose;
  Popup& shown = popup->second;
  if (shown.address.empty()) {
    // Blank documents stay blank: the page may write into one before it points it somewhere.
    if (is_blank(address)) return Step::kLoad;
    if (!is_web_address(address)) return Step::kClose;
    // Ends the blank stage: due() now gives no time, however long the answer takes.
    shown.address = address;
    return Step::kLoad;
  }
  // The pointed address's redirects go on to its answer; anything else once it is pointed (a
  // second address, a script's navigation of the loaded answer) is not followed.
  return !shown.answered && is_web_address(address) ? Step::kLoad : Step::kClose;
}

BlankPopups::Outcome BlankPopups::answered(Id id, bool saves, Clock::time_point now) {
  return conclude(id, saves ? Outcome::kDownload : Outcome::kOpenInBrowserAndClose, now);
}

BlankPopups::Outcome BlankPopups::failed(Id id, Clock::time_point now) {
  return conclude(id, Outcome::kOpenInBrowserAndClose, now);
}

BlankPopups::Outcome BlankPopups::conclude(Id id, Outcome outcome, Clock::time_point now) {
  auto popup = popups_.find(id);
  // The first result wins: a failed() after answered() gives kNone, so a download is not also sent
  // to the browser.
  if (popup == popups_.end() || popup->second.address.empty() || popup->second.answered) {
    return Outcome::kNone;
  }
  popup->second.answered = now;
  popup->second.downloads = outcome == Outcome::kDownload;
  return outcome;
}

bool BlankPopups::downloads(Id id) const {
  auto popup = popups_.find(id);
  return popup != popups_.end() && popup->second.downloads;
}

std::optional<BlankPopups::Clock::time_point> BlankPopups::Popup::due() const {
  // Opened at 0 s and left blank: due at 5 s. Pointed at 3 s and answered at 20 s: due at 25 s.
  if (address.empty()) return opened + kLifetime;
  if (answered) return *answered + kLifetime;
  return std::nullopt;
}

const std::string& BlankPopups::address(Id id) const {
  // Static, because a reference to it is returned.
  static const std::string kNone;
  auto popup = popups_.find(id);
  return popup == popups_.end() ? kNone : popup->second.address;
}

std::vector<BlankPopups::Id> BlankPopups::expired(Clock::time_point now) const {
  std::vector<Id> ids;
  for (const auto& [id, popup] : popups_) {
    // Inclusive, so a look at exactly next_expiry() finds the popup.
    if (const auto due = popup.due(); due && now >= *due) ids.push_back(id);
  }
  return ids;
}

std::optional<BlankPopups::Clock::time_point> BlankPopups::next_expiry() const {
  std::optional<Clock::time_point> next;
  for (const auto& [id, popup] : popups_) {
    if (const auto due = popup.due(); due && (!next || *due < *next)) next = due;
  }
  return next;
}

void BlankPopups::closed(Id id) { popups_.erase(id); }

}  // namespace vc::shell::gtk
