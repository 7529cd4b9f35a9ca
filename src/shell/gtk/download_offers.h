// Who offers a window's downloads, told from what the engine gives the UI process, kept from the
// view's events without touching the engine, so that the rules can be tested alone.
//
// What the engine tells, and what it does not (WebKitGTK 2.50):
// - A download's request (webkit_download_get_request) has its address and the Referer the
//   engine sent, which names the document that started it: in full for one of the same origin,
//   as its origin alone for another (the default strict-origin-when-cross-origin policy), and
//   not at all under a no-referrer policy. A page can shorten its Referer or leave it out, but
//   never make it name another origin. A data: download has no Referer; a blob: address carries
//   the origin of the document that made it. The request carries no Sec-Fetch-* headers (the
//   engine adds those later, in its network process, and sends no Sec-Fetch-User at all).
// - The engine asks about each navigation before it becomes a download (a link with the
//   download attribute, which it honours only for its own document's origin and for data: and
//   blob: addresses), with the same address, and says whether a user gesture was being
//   handled (webkit_navigation_action_is_user_gesture): a click or key in the document whose
//   script navigates, or moments after one, as its transient activation. It does not say which
//   frame navigates, nor which document the gesture was in.
// - Each document that arrives in a frame (not the top) passes the response decision, with its
//   address; a document without a response (about:blank, srcdoc) is its maker's. A top document
//   that commits without a response of its own (one the engine keeps for going back) brings its
//   frames back without one, so its frames are not known.
//
// So an offer is the app's own when the top document is one of the app's pages and the document
// that started it is too: its Referer, or a blob: address's maker, is an app page; or, when
// neither is there (data:, no-referrer), no frame of another origin has been in the page since
// its top document arrived. Anything else is another origin's, and needs the user
// (save_questions.h): the engine's gesture for its navigation, and a press in the window.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "src/shell/user_activation.h"

namespace vc::shell::gtk {

// One download, as its window's save questions judge it.
struct DownloadOffer {
  // Offered by one of the app's own pages in a window whose top document is one.
  bool from_app_page = false;
  // The engine counted the navigation that became the download as the user's.
  bool user_gesture = false;
  // What the save dialog names as the offer's origin (web::display_address_origin): that of the
  // document that started it where told, or else the download address's, or else, for an offer
  // of the app's, the top document's; "" when none of them tells.
  std::string origin;
};

class DownloadOffers {
 public:
  using Clock = UserActivation::Clock;
  // Whether an address is one of the app's own pages (app_origins.h).
  using IsAppPage = std::function<bool(std::string_view address)>;
  // How long a navigation's gesture is kept for the download it may become; the engine starts
  // the download at once, so this only bounds what is kept.
  static constexpr Clock::duration kNavigationKept = UserActivation::kLifetime;
  static constexpr std::size_t kNavigationsKept = 32;

  explicit DownloadOffers(IsAppPage is_app_page) : is_app_page_(std::move(is_app_page)) {}

  // The engine asks about a navigation of the view (any frame) to address at now.
  void navigation_action(std::string address, bool user_gesture, Clock::time_point now);
  // A top-level load started; the response for it came (and the window lets it in).
  void top_load_started() { top_response_ = false; }
  void top_document_response() { top_response_ = true; }
  // A document arrived in one of the view's frames (not the top).
  void frame_document(std::string_view address);
  // A top-level document committed at address: the frames of the last one are gone. One that
  // came without a response (restored as it was) may hold frames never seen.
  void top_document_committed(std::string address);

  // The engine started a download of address in the view at now; referrer: its request's
  // Referer, or nullopt for none. Takes the navigation that it was (the oldest kept one to the
  // same address), so each navigation's gesture counts for one download.
  DownloadOffer offer(std::string_view address, std::optional<std::string_view> referrer,
                      Clock::time_point now);

 private:
  struct Navigation {
    std::string address;
    bool user_gesture = false;
    Clock::time_point at;
  };

  void forget_old_navigations(Clock::time_point now);

  IsAppPage is_app_page_;
  std::string top_document_;
  // A frame of an origin other than the app's has been in the page since its top document came,
  // or may have been.
  bool held_other_origin_frame_ = false;
  // The current top-level load had its response.
  bool top_response_ = false;
  std::deque<Navigation> navigations_;  // oldest first
};

}  // namespace vc::shell::gtk
