#include "src/main/main_window.h"

#include "src/main/shell_marker.h"

#include <gtest/gtest.h>

#include "tests/unit/src/shell/fake_backend.h"

namespace vc::app {
namespace {

using shell::LogicalSize;
using shell::NavigationVerdict;

TEST(MainWindowTest, OpensTheAppUrlWithTheMainWindowsOptions) {
  auto backend = std::make_unique<shell::testing::FakeBackend>();
  auto record = backend->record;
  auto app = std::move(shell::ApplicationBuilder(std::move(backend)))
                 .build(context::create_context(context::EmbeddedAssets{}).value());
  ASSERT_TRUE(app);
  ASSERT_TRUE(create_main_window(**app));

  ASSERT_EQ(record->windows.size(), 1u);
  const shell::WindowOptions& options = record->windows[0];
  EXPECT_EQ(options.label, "main");
  EXPECT_EQ(options.url, "https://www.vellumcove.com/app");
  EXPECT_EQ(options.title, "Vellumcove");
  EXPECT_EQ(options.inner_size, (LogicalSize{1200, 800}));
  EXPECT_EQ(options.min_inner_size, (LogicalSize{800, 560}));
  // The marker, for the top-level document only.
  ASSERT_EQ(options.document_scripts.size(), 1u);
  EXPECT_EQ(options.document_scripts[0].source, shell_marker_script("0.1.0"));
  EXPECT_TRUE(options.document_scripts[0].top_frame_only);
  // The policies are wired in: app paths stay, other schemes are refused, new windows denied.
  EXPECT_EQ(options.decide_navigation("https://www.vellumcove.com/app/x"),
            NavigationVerdict::kAllow);
  EXPECT_EQ(options.decide_navigation("https://www.elsewhere.test/"), NavigationVerdict::kAllow);
  EXPECT_EQ(options.decide_navigation("mailto:a@b.c"), NavigationVerdict::kRefuse);
  // A product-site page is refused with the browser as part of the verdict: deciding opens
  // nothing, so the window can ask once per hop and open the address once.
  EXPECT_EQ(options.decide_navigation("https://www.vellumcove.com/pricing"),
            NavigationVerdict::kRefuseAndOpenExternally);
  EXPECT_EQ(options.decide_navigation("about:blank"), NavigationVerdict::kRefuse);
  ASSERT_TRUE(options.open_externally);
  // New windows: never made; web addresses, app paths included, go to the browser.
  EXPECT_EQ(options.decide_new_window("https://www.vellumcove.com/app/x"),
            NavigationVerdict::kRefuseAndOpenExternally);
  EXPECT_EQ(options.decide_new_window("mailto:a@b.c"), NavigationVerdict::kRefuse);
  // The product hosts' pages over https are the window's own, whatever their path; no other
  // host's is, nor a product page over plain http.
  EXPECT_TRUE(options.is_own_page("https://www.vellumcove.com/app"));
  EXPECT_TRUE(options.is_own_page("https://vellumcove.com/pricing"));
  EXPECT_FALSE(options.is_own_page("http://www.vellumcove.com/app"));
  EXPECT_FALSE(options.is_own_page("https://www.elsewhere.test/app"));
  EXPECT_FALSE(options.is_own_page("https://other.vellumcove.com/app"));
  EXPECT_FALSE(options.is_own_page("https://www.vellumcove.com.elsewhere.test/app"));
}

}  // namespace
}  // namespace vc::app
