// The Win32 backend through the layer's seam, on a machine (Wine) without a WebView2 runtime.
#include "src/shell/win32/win32_backend.h"

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <string>

#include "src/context/context.h"
#include "tests/unit/src/shell/win32/window_search.h"

namespace vc::shell::win32 {
namespace {

using testing::eventually;
using testing::find_own_window;

constexpr wchar_t kFrameClass[] = L"VellumcoveMainWindow";

WindowOptions main_window_options() {
  WindowOptions options;
  options.label = "main";
  options.url = "https://www.vellumcove.com/app";
  options.title = "Vellumcove";
  options.inner_size = {1200, 800};
  options.min_inner_size = LogicalSize{800, 560};
  return options;
}

// What the set-up step would see, and how the loop ended.
struct Outcome {
  std::optional<std::string> created_label;
  std::optional<ShellError> error;
  int exit_code = -1;
};

// Runs the backend's loop on a thread of its own (the loop thread is the UI thread), creating the
// main window when the loop reports ready, as the set-up step does.
std::future<Outcome> run_backend(std::function<bool()> runtime_check) {
  return std::async(std::launch::async, [runtime_check] {
    Outcome outcome;
    auto context = context::create_context(context::EmbeddedAssets{});
    if (!context) return outcome;
    Win32Backend backend;
    backend.set_runtime_check(runtime_check);
    if (!backend.start(*context)) return outcome;
    outcome.exit_code = backend.run([&] {
      auto window = backend.create_window(main_window_options());
      if (window) {
        outcome.created_label = (*window)->label();
      } else {
        outcome.error = window.error();
      }
    });
    return outcome;
  });
}

TEST(Win32BackendTest, MissingRuntimeShowsTheDialogThenNoWindowRemainsAndTheLoopEndsInFailure) {
  ASSERT_FALSE(webview2_runtime_installed()) << "this test needs a machine without the runtime";
  auto running = run_backend(webview2_runtime_installed);
  HWND dialog = nullptr;
  ASSERT_TRUE(eventually([&] { return (dialog = find_own_window(L"Error")) != nullptr; }))
      << "no missing-runtime dialog";
  // The native window exists while the dialog is up, with no owner relation to the dialog.
  HWND frame = find_own_window(L"Vellumcove", kFrameClass);
  EXPECT_NE(frame, nullptr);
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), nullptr);

  PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_EQ(running.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  Outcome outcome = running.get();
  EXPECT_EQ(outcome.created_label, "main");  // the set-up step is not told
  EXPECT_FALSE(outcome.error);
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_FALSE(IsWindow(frame));
  EXPECT_EQ(find_own_window(L"Vellumcove", kFrameClass), nullptr);
}

TEST(Win32BackendTest, WithARuntimeTheWebViewIsReportedMissingFromThisBuild) {
  auto running = run_backend([] { return true; });
  ASSERT_EQ(running.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  Outcome outcome = running.get();
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->kind, ShellErrorKind::kWindowCreationFailed);
  EXPECT_EQ(find_own_window(L"Vellumcove", kFrameClass), nullptr);
  EXPECT_EQ(find_own_window(L"Error"), nullptr);  // no dialog: the runtime is there
}

struct RuntimeKeyCase {
  const char* name;
  const wchar_t* version;  // null: no value
  bool installed;
};

const RuntimeKeyCase kRuntimeKeyCases[] = {
    {"version_named", L"120.0.2210.91", true},
    {"placeholder_version", L"0.0.0.0", false},  // what an uninstall leaves behind
    {"empty_version", L"", false},
    {"no_value", nullptr, false},
};

class RuntimeDetectionTest : public ::testing::TestWithParam<RuntimeKeyCase> {};

// The per-user key, the one a test may write without administrator rights. HKEY_CURRENT_USER is
// pointed at a scratch key for this process only, so tests running beside it see no runtime.
TEST_P(RuntimeDetectionTest, ReadsTheUpdatersClientKey) {
  const std::wstring scratch = L"Software\\VellumcoveTests\\" + std::to_wstring(GetCurrentProcessId());
  HKEY user = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, scratch.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &user, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, user), ERROR_SUCCESS);
  HKEY client = nullptr;
  LSTATUS created = RegCreateKeyExW(
      HKEY_CURRENT_USER,
      L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}", 0,
      nullptr, 0, KEY_SET_VALUE, nullptr, &client, nullptr);
  if (created == ERROR_SUCCESS && GetParam().version) {
    RegSetValueExW(client, L"pv", 0, REG_SZ, reinterpret_cast<const BYTE*>(GetParam().version),
                   static_cast<DWORD>((wcslen(GetParam().version) + 1) * sizeof(wchar_t)));
  }
  const bool installed = webview2_runtime_installed();
  if (client) RegCloseKey(client);
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  RegCloseKey(user);
  RegDeleteTreeW(HKEY_CURRENT_USER, scratch.c_str());
  ASSERT_EQ(created, ERROR_SUCCESS);
  EXPECT_EQ(installed, GetParam().installed);
}

INSTANTIATE_TEST_SUITE_P(Table, RuntimeDetectionTest, ::testing::ValuesIn(kRuntimeKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vc::shell::win32
