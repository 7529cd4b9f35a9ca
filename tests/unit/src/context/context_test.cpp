/*
 * Pins the values compiled into the shell's context: identity, package data, settings and the
 * hosts derived from the product domain. The fixture creates a context from an empty asset set for
 * each test, and the tests only read it. The error text and the host functions are checked on
 * their own, without a context. A change to a compiled-in value has to be repeated here.
 */
#include "src/context/context.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "src/context/product_hosts.h"

namespace vc::context {
namespace {

using ::testing::ElementsAre;

class ContextTest : public ::testing::Test {
 protected:
  // Created while gtest constructs the fixture, so before the test body runs; value() takes
  // success for granted.
  Context context_ = create_context(EmbeddedAssets{}).value();
};

TEST_F(ContextTest, IdentityIsCompiledIn) {
  EXPECT_EQ(context_.identity.product_name, "Vellumcove");
  EXPECT_EQ(context_.identity.version, "0.1.0");
  EXPECT_EQ(context_.identity.identifier, "com.ardmoth.vellumcove");
  EXPECT_FALSE(context_.identity.main_executable_name);
}

TEST_F(ContextTest, PackageInformationParsesTheConfiguredVersion) {
  const PackageInfo& package = context_.package;
  EXPECT_EQ(package.name, "Vellumcove");
  EXPECT_EQ(package.version, (SemVer{0, 1, 0, {}, {}}));
  EXPECT_TRUE(package.version.pre_release.empty());
  EXPECT_TRUE(package.version.build.empty());
  // Printing the parsed version has to give the configured text back: {0, 1, 0} with empty
  // pre-release and build parts becomes "0.1.0", with no trailing "-" or "+".
  EXPECT_EQ(to_string(package.version), context_.identity.version);
  EXPECT_EQ(package.authors, "");
#if defined(_WIN32)
  EXPECT_EQ(package.description,
            "Vellumcove Windows thin shell: WebView2 window that loads the web app");
#else
  EXPECT_EQ(package.description, "Vellumcove shell: desktop window that loads the web app");
#endif
  // Outside the platform branches: the package name is the same everywhere, and only the
  // description differs.
  EXPECT_EQ(package.package_name, "vellumcove-windows-shell");
}

TEST_F(ContextTest, EmbedsNoAssets) {
  EXPECT_EQ(context_.assets.size(), 0u);
  // With and without a leading slash, empty, and an unknown name: no look-up may fall back to some
  // index page.
  for (const char* path : {"index.html", "/index.html", "", "app"}) {
    EXPECT_FALSE(context_.assets.find(path)) << path;
  }
}

TEST_F(ContextTest, SettingsKeepTheShellsValues) {
  const Settings& settings = context_.settings;
  EXPECT_TRUE(settings.declared_window_labels.empty());  // the set-up step makes the only window
  EXPECT_FALSE(settings.content_security_policy);
  EXPECT_FALSE(settings.development_content_security_policy);
  EXPECT_FALSE(settings.freeze_prototype);
  EXPECT_EQ(settings.ipc_pattern, IpcPattern::kBrownfield);
  EXPECT_THAT(settings.enabled_capabilities, ElementsAre("default"));
  EXPECT_FALSE(settings.asset_protocol);
  EXPECT_FALSE(settings.tray_icon);
  EXPECT_FALSE(settings.global_page_api);
  EXPECT_FALSE(settings.development_server_url);
  EXPECT_FALSE(settings.frontend_location);
  EXPECT_THAT(settings.icon_files,
              ElementsAre("icons/icon.ico", "icons/32x32.png", "icons/128x128.png",
                          "icons/128x128@2x.png", "icons/icon.png"));
  EXPECT_EQ(settings.webview_install_mode, WebViewInstallMode::kDownloadBootstrapperSilent);
  EXPECT_FALSE(context_.application_icon);
  EXPECT_TRUE(context_.page_api_scripts.empty());
}

TEST(ContextErrorTest, TextNamesTheValueAndTheReason) {
  EXPECT_EQ(context_error_text(
                {ContextErrorKind::kInvalidVersion, "\"0.1\": expected major.minor.patch"}),
            "invalid package version \"0.1\": expected major.minor.patch");
}

// Unit tests build with the default VC_PRODUCT_DOMAIN.
TEST(ProductHostsTest, AppUrlAndHostsComeFromTheProductDomain) {
  EXPECT_EQ(apex_host(), "vellumcove.com");
  EXPECT_EQ(www_host(), "www.vellumcove.com");
  EXPECT_EQ(app_url_text(), "https://www.vellumcove.com/app");
}

}  // namespace
}  // namespace vc::context
