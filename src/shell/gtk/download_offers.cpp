#include "src/shell/gtk/download_offers.h"

#include <algorithm>

#include "src/web/host_display.h"
#include "src/web/url.h"

namespace vc::shell::gtk {
namespace {

// The address whose origin a blob: address has (the page that made it), or address itself.
std::string origin_address(std::string_view address) {
  auto url = web::parse_url(address);
  if (url && url.value().scheme == "blob") return url.value().pathname();
  return std::string(address);
}

}  // namespace

void DownloadOffers::navigation_action(std::string address, bool user_gesture,
                                       Clock::time_point now) {
  forget_old_navigations(now);
  if (navigations_.size() == kNavigationsKept) navigations_.pop_front();
  navigations_.push_back({std::move(address), user_gesture, now});
}

void DownloadOffers::frame_document(std::string_view address) {
  if (!is_app_page_(address)) held_other_origin_frame_ = true;
}

void DownloadOffers::top_document_committed(std::string address) {
  top_document_ = std::move(address);
  held_other_origin_frame_ = !top_response_;
  top_response_ = false;
}

DownloadOffer DownloadOffers::offer(std::string_view address,
                                    std::optional<std::string_view> referrer,
                                    Clock::time_point now) {
  forget_old_navigations(now);
  DownloadOffer offer;
  auto navigation = std::find_if(navigations_.begin(), navigations_.end(),
                                 [&](const Navigation& kept) { return kept.address == address; });
  if (navigation != navigations_.end()) {
    offer.user_gesture = navigation->user_gesture;
    navigations_.erase(navigation);
  }

  // The document that started it, where the engine tells.
  std::optional<std::string> starter;
  if (referrer && !referrer->empty()) {
    starter = std::string(*referrer);
  } else if (std::string maker = origin_address(address); maker != address) {
    starter = std::move(maker);
  }
  offer.from_app_page = is_app_page_(top_document_) &&
                        (starter ? is_app_page_(*starter) : !held_other_origin_frame_);

  // The document that offers it, where told: a frame of another origin that offers a file of the
  // app's is named, not the app. Else where the file comes from.
  if (starter) offer.origin = web::display_address_origin(*starter);
  if (offer.origin.empty()) offer.origin = web::display_address_origin(address);
  // A data: address of no told document: when the offer is the app's, the page is all the app's.
  if (offer.origin.empty() && offer.from_app_page) {
    offer.origin = web::display_address_origin(top_document_);
  }
  return offer;
}

void DownloadOffers::forget_old_navigations(Clock::time_point now) {
  while (!navigations_.empty() && now - navigations_.front().at >= kNavigationKept) {
    navigations_.pop_front();
  }
}

}  // namespace vc::shell::gtk
