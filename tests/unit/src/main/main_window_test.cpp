#include "src/main/main_window.h"

#include <gtest/gtest.h>

#include "tests/unit/src/shell/fake_backend.h"

namespace vc::app {
namespace {

using shell::LogicalSize;
using shell::NavigationVerdict;
using shell::NewWindowResponse;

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
  // Until the policies land every navigation stays in the window and no new window opens.
  EXPECT_EQ(options.decide_navigation("https://www.vellumcove.com/pricing"),
            NavigationVerdict::kAllow);
  EXPECT_EQ(options.decide_new_window("https://example.com/", {}), NewWindowResponse::kDeny);
}

}  // namespace
}  // namespace vc::app
