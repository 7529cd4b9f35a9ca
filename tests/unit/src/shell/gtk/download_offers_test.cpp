// Who offers a window's downloads, from the engine's events as the view's host hands them on:
// the app's own pages or another origin's, whether the engine counted the download's navigation
// as the user's, and which origin the save dialog names.
#include "src/shell/gtk/download_offers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "src/web/url.h"
#include "tests/unit/table_cases.h"

namespace vc::shell::gtk {
namespace {

using vc::test::PrintTo;

constexpr const char* kApp = "https://www.vellumcove.com/app/downloads";
constexpr const char* kAppFile = "https://www.vellumcove.com/files/notes.txt";
constexpr const char* kFrame = "https://elsewhere.test/app/downloads-frame.html";
constexpr const char* kFrameFile = "https://elsewhere.test/files/notes.txt";

enum class Event {
  kTop,          // a top-level document arrived (its response) and committed at address
  kRestoredTop,  // ... committed without a response (one the engine kept for going back)
  kFrame,        // a document arrived in a frame at address
  kNavigation,   // the engine asks about a navigation to address, with its gesture
};

struct Step {
  Event event;
  const char* address;
  bool user_gesture = false;
  int at = 0;  // seconds
};

struct OfferCase {
  const char* name;
  std::vector<Step> steps;
  // The download the engine starts, after the steps.
  const char* address;
  std::optional<const char*> referrer;
  int at;
  // What is told of it.
  bool from_app_page;
  bool user_gesture;
  const char* origin;
};

using E = Event;
constexpr std::nullopt_t kNoReferrer = std::nullopt;

const OfferCase kCases[] = {
    {"app_page_offers_its_file", {{E::kTop, kApp}, {E::kNavigation, kAppFile}},
     kAppFile, kApp, 0, true, false, "https://www.vellumcove.com"},
    // The app's other host counts as the app's (app_origins.h).
    {"frame_of_the_apps_other_host", {{E::kTop, kApp}, {E::kFrame, "https://vellumcove.com/f"}},
     "https://vellumcove.com/files/a.txt", "https://vellumcove.com/f", 0, true, false,
     "https://vellumcove.com"},
    {"frame_of_another_origin",
     {{E::kTop, kApp}, {E::kFrame, kFrame}, {E::kNavigation, kFrameFile}}, kFrameFile, kFrame, 0,
     false, false, "https://elsewhere.test"},
    // The default referrer policy sends another origin only its origin.
    {"frame_of_another_origin_origin_only_referrer",
     {{E::kTop, kApp}, {E::kFrame, kFrame}}, kFrameFile, "https://elsewhere.test/", 0, false,
     false, "https://elsewhere.test"},
    {"frame_of_another_origin_clicked",
     {{E::kTop, kApp}, {E::kFrame, kFrame}, {E::kNavigation, kFrameFile, true, 1}}, kFrameFile,
     kFrame, 1, false, true, "https://elsewhere.test"},
    // A frame of another origin hides its Referer: no document is told, and the page holds one.
    {"no_referrer_with_a_frame_of_another_origin", {{E::kTop, kApp}, {E::kFrame, kFrame}},
     kFrameFile, kNoReferrer, 0, false, false, "https://elsewhere.test"},
    {"no_referrer_in_a_page_all_the_apps",
     {{E::kTop, kApp}, {E::kFrame, "https://www.vellumcove.com/app/frame"}}, kAppFile,
     kNoReferrer, 0, true, false, "https://www.vellumcove.com"},
    // The page's export: data: tells no origin, the top document's is named.
    {"data_export_of_the_app_page", {{E::kTop, kApp}}, "data:text/plain,hello", kNoReferrer, 0,
     true, false, "https://www.vellumcove.com"},
    {"data_offer_with_a_frame_of_another_origin", {{E::kTop, kApp}, {E::kFrame, kFrame}},
     "data:text/plain,hello", kNoReferrer, 0, false, false, ""},
    // The frame of another origin was left for the next top document.
    {"frames_of_the_last_document_forgotten",
     {{E::kTop, kApp}, {E::kFrame, kFrame}, {E::kTop, kApp}}, "data:text/plain,hello",
     kNoReferrer, 0, true, false, "https://www.vellumcove.com"},
    // Gone back to a page the engine kept: its frames come back unseen.
    {"frames_of_a_restored_document_unknown",
     {{E::kTop, kApp}, {E::kTop, "https://www.vellumcove.com/app/next"}, {E::kRestoredTop, kApp}},
     "data:text/plain,hello", kNoReferrer, 0, false, false, ""},
    {"referrer_still_tells_in_a_restored_document", {{E::kRestoredTop, kApp}}, kAppFile, kApp, 0,
     true, false, "https://www.vellumcove.com"},
    {"blob_of_the_app_page", {{E::kTop, kApp}, {E::kFrame, kFrame}},
     "blob:https://www.vellumcove.com/0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0", kNoReferrer, 0,
     true, false, "https://www.vellumcove.com"},
    {"blob_of_a_frame_of_another_origin", {{E::kTop, kApp}, {E::kFrame, kFrame}},
     "blob:https://elsewhere.test/0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0", kNoReferrer, 0, false,
     false, "https://elsewhere.test"},
    // Another host's page at the top (the policy keeps some in the window).
    {"page_of_another_host_at_the_top", {{E::kTop, kFrame}}, kFrameFile, kFrame, 0, false, false,
     "https://elsewhere.test"},
    // Not the app named: the frame that offers the app's file is.
    {"app_file_offered_by_another_origin", {{E::kTop, kApp}, {E::kFrame, kFrame}}, kAppFile,
     "https://elsewhere.test/", 0, false, false, "https://elsewhere.test"},
    {"app_page_offers_a_file_of_another_host", {{E::kTop, kApp}}, "https://cdn.example/a.zip",
     "https://www.vellumcove.com/", 0, true, false, "https://www.vellumcove.com"},
    {"before_any_top_document", {}, kAppFile, kApp, 0, false, false,
     "https://www.vellumcove.com"},
    // The gesture is the navigation's to that address, kept for a few seconds.
    {"gesture_of_another_address", {{E::kTop, kApp}, {E::kNavigation, kAppFile, true}},
     kFrameFile, kFrame, 0, false, false, "https://elsewhere.test"},
    {"gesture_too_old", {{E::kTop, kApp}, {E::kNavigation, kFrameFile, true}}, kFrameFile,
     kFrame, 5, false, false, "https://elsewhere.test"},
    // Two navigations to one address: the older one's gesture goes with the first download.
    {"oldest_navigation_first",
     {{E::kTop, kApp}, {E::kNavigation, kFrameFile, false}, {E::kNavigation, kFrameFile, true}},
     kFrameFile, kFrame, 0, false, false, "https://elsewhere.test"},
};

bool is_app_page(std::string_view address) {
  auto url = web::parse_url(address);
  if (!url || url.value().scheme != "https") return false;
  const std::string host = url.value().hostname();
  return host == "www.vellumcove.com" || host == "vellumcove.com";
}

class DownloadOffersTest : public ::testing::TestWithParam<OfferCase> {};

TEST_P(DownloadOffersTest, TellsWhoOffers) {
  DownloadOffers offers(is_app_page);
  auto at = [](int seconds) {
    return DownloadOffers::Clock::time_point{} + std::chrono::seconds(seconds);
  };
  for (const Step& step : GetParam().steps) {
    switch (step.event) {
      case Event::kTop:
        offers.top_load_started();
        offers.top_document_response();
        offers.top_document_committed(step.address);
        break;
      case Event::kRestoredTop:
        offers.top_load_started();
        offers.top_document_committed(step.address);
        break;
      case Event::kFrame: offers.frame_document(step.address); break;
      case Event::kNavigation:
        offers.navigation_action(step.address, step.user_gesture, at(step.at));
        break;
    }
  }
  std::optional<std::string_view> referrer;
  if (GetParam().referrer) referrer = *GetParam().referrer;
  const DownloadOffer offer = offers.offer(GetParam().address, referrer, at(GetParam().at));
  EXPECT_EQ(offer.from_app_page, GetParam().from_app_page);
  EXPECT_EQ(offer.user_gesture, GetParam().user_gesture);
  EXPECT_EQ(offer.origin, GetParam().origin);
}

INSTANTIATE_TEST_SUITE_P(Table, DownloadOffersTest, ::testing::ValuesIn(kCases),
                         vc::test::CaseName());

// Each navigation's gesture counts for one download.
TEST(DownloadOffersGesture, UsedByOneDownload) {
  DownloadOffers offers(is_app_page);
  const DownloadOffers::Clock::time_point now{};
  offers.top_document_committed(kApp);
  offers.navigation_action(kFrameFile, true, now);
  EXPECT_TRUE(offers.offer(kFrameFile, kFrame, now).user_gesture);
  EXPECT_FALSE(offers.offer(kFrameFile, kFrame, now).user_gesture);
}

}  // namespace
}  // namespace vc::shell::gtk
