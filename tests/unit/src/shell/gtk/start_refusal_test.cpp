// What the user is told when the program opens no window: every cause names itself, carries the
// detail it was found with, and says what to do about it.
#include "src/shell/gtk/start_refusal.h"

#include <gtest/gtest.h>

#include <string>

namespace vc::shell::gtk {
namespace {

struct TextCase {
  const char* name;
  StartRefusal refusal;
  const char* cause;   // in the headline
  const char* remedy;  // in the paragraph under it
};

const TextCase kCases[] = {
    {"profile_in_use", {StartRefusalKind::kProfileInUse, "/home/u/.local/share/app"},
     "already running", "Switch to its window"},
    {"profile_unusable", {StartRefusalKind::kProfileUnusable, "/p/vellumcove.lock is a FIFO"},
     "cannot lock its profile", "writable"},
    {"sandbox_missing", {StartRefusalKind::kSandboxMissing, "/usr/bin/bwrap"},
     "bubblewrap is not installed", "sudo apt install bubblewrap"},
    {"bus_proxy_missing", {StartRefusalKind::kBusProxyMissing, "/usr/bin/xdg-dbus-proxy"},
     "xdg-dbus-proxy is not installed", "sudo apt install xdg-dbus-proxy"},
    {"sandbox_cannot_run", {StartRefusalKind::kSandboxCannotRun, "Permission denied"},
     "bubblewrap does not run", "--reinstall bubblewrap"},
    {"namespaces_refused", {StartRefusalKind::kNamespacesRefused, "setting up uid map: denied"},
     "namespaces the sandbox needs", "AppArmor profile"},
};

class StartRefusalTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(StartRefusalTextTest, NamesTheCauseItsDetailAndTheRemedy) {
  const TextCase& row = GetParam();
  const StartRefusalText text = start_refusal_text(row.refusal, "Vellumcove");
  EXPECT_TRUE(text.headline.starts_with("Vellumcove ")) << text.headline;
  EXPECT_NE(text.headline.find(row.cause), std::string::npos) << text.headline;
  const std::string all = text.headline + " " + text.remedy;
  EXPECT_NE(all.find(row.refusal.detail), std::string::npos) << all;
  EXPECT_NE(text.remedy.find(row.remedy), std::string::npos) << text.remedy;
}

INSTANTIATE_TEST_SUITE_P(Table, StartRefusalTextTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vc::shell::gtk
