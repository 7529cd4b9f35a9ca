// The missing-runtime dialog, shown for real and handled as a user would: its windows are read
// with the window API, the link is clicked with the mouse (SendInput), OK and the close box are
// used through the messages the system itself sends for them.
#include "src/shell/win32/runtime_missing_dialog.h"

#include <windows.h>
// windows.h first: commctrl.h needs its types.
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "src/shell/win32/wide_text.h"
#include "tests/unit/src/shell/fake_backend.h"
#include "tests/unit/src/shell/win32/window_search.h"

namespace vc::shell::win32 {
namespace {

using testing::children_of;
using testing::class_of;
using testing::eventually;
using testing::text_of;

// The dialog runs on a thread of its own, as it would on the UI thread: it blocks until closed.
class RuntimeMissingDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record_ = std::filesystem::temp_directory_path() /
              ("vc-dialog-" + std::to_string(GetCurrentProcessId()) + ".txt");
    std::filesystem::remove(record_);
    SetEnvironmentVariableW(L"VC_SHELL_EXECUTE_RECORD", record_.wstring().c_str());
    result_ = std::async(std::launch::async, [this] { return show_runtime_missing_dialog(os_); });
    ASSERT_TRUE(eventually([this] { return (dialog_ = testing::find_own_window(L"Error")) != nullptr; }))
        << "the dialog did not appear";
  }
  void TearDown() override {
    if (dialog_ && IsWindow(dialog_)) PostMessageW(dialog_, WM_SYSCOMMAND, SC_CLOSE, 0);
    if (result_.valid()) result_.wait();
    SetEnvironmentVariableW(L"VC_SHELL_EXECUTE_RECORD", nullptr);
    std::error_code ignored;
    std::filesystem::remove(record_, ignored);
  }

  std::vector<std::string> recorded() {
    std::vector<std::string> lines;
    std::ifstream in(record_, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }

  // The link control and a point of it (client coordinates) on the link itself.
  std::pair<HWND, POINT> find_link() {
    for (HWND child : children_of(dialog_)) {
      if (class_of(child) != WC_LINK) continue;
      RECT client;
      GetClientRect(child, &client);
      for (LONG y = 1; y < client.bottom; y += 3) {
        for (LONG x = 1; x < client.right; x += 3) {
          LHITTESTINFO hit{};
          hit.pt = {x, y};
          if (SendMessageW(child, LM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))) return {child, {x, y}};
        }
      }
    }
    return {nullptr, {}};
  }

  int wait_for_result() {
    if (result_.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return -1;
    return result_.get();
  }

  shell::testing::PlatformOnlyOsServices os_;
  std::filesystem::path record_;
  std::future<int> result_;
  HWND dialog_ = nullptr;
};

TEST_F(RuntimeMissingDialogTest, ShowsTitleIconTextAndOneOkButton) {
  EXPECT_EQ(text_of(dialog_), L"Error");
  EXPECT_EQ(GetWindow(dialog_, GW_OWNER), nullptr);  // no owner window

  std::vector<std::wstring> buttons, texts;
  int icons = 0;
  for (HWND child : children_of(dialog_)) {
    if (!IsWindowVisible(child)) continue;
    std::wstring kind = class_of(child);
    if (kind == L"Button") buttons.push_back(text_of(child));
    if (kind == WC_LINK || kind == L"Static") {
      if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && kind == L"Static") {
        if (SendMessageW(child, STM_GETICON, 0, 0)) ++icons;
      } else if (!text_of(child).empty()) {
        texts.push_back(text_of(child));
      }
    }
  }
  EXPECT_EQ(buttons, std::vector<std::wstring>{L"OK"});
  EXPECT_EQ(icons, 1);
  // The content is the one text: no main instruction above it.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], runtime_missing_dialog_content());
}

TEST(RuntimeMissingDialogContentTest, IsThreeParagraphsWithTheDownloadLink) {
  std::wstring address(kRuntimeDownloadAddress);
  EXPECT_EQ(runtime_missing_dialog_content(),
            L"Could not find the WebView2 Runtime.\n\nMake sure it is installed or download it "
            L"from <A HREF=\"" + address + L"\">" + address +
                L"</A>\n\nYou may have it installed on another user account, but it is not "
                L"available for this one.");
}

TEST_F(RuntimeMissingDialogTest, LinkOpensItsAddressAndTheDialogStays) {
  auto [link, point] = find_link();
  ASSERT_NE(link, nullptr) << "no link in the dialog";
  // The display is shared with the other test programs, whose windows open where this dialog is
  // (the program's own missing-runtime dialog among them, link and all). A window shown after
  // this one would take the click: the dialog stays above them while the mouse clicks, and the
  // link must be what the system finds under the pointer.
  SetWindowPos(dialog_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(dialog_);
  ClientToScreen(link, &point);
  ASSERT_EQ(WindowFromPoint(point), link) << "another window is over the link";
  SetCursorPos(point.x, point.y);
  INPUT clicks[2] = {};
  clicks[0].type = clicks[1].type = INPUT_MOUSE;
  clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  ASSERT_EQ(SendInput(2, clicks, sizeof(INPUT)), 2u);

  ASSERT_TRUE(eventually([this] { return !recorded().empty(); })) << "nothing was opened";
  EXPECT_EQ(recorded(), std::vector<std::string>{wide_to_utf8(kRuntimeDownloadAddress)});
  EXPECT_TRUE(IsWindow(dialog_));
  EXPECT_EQ(result_.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
}

TEST_F(RuntimeMissingDialogTest, OkEndsIt) {
  HWND ok = nullptr;
  for (HWND child : children_of(dialog_)) {
    if (class_of(child) == L"Button" && text_of(child) == L"OK") ok = child;
  }
  ASSERT_NE(ok, nullptr);
  PostMessageW(ok, BM_CLICK, 0, 0);
  EXPECT_EQ(wait_for_result(), IDOK);
  EXPECT_FALSE(IsWindow(dialog_));
  EXPECT_TRUE(recorded().empty());
}

TEST_F(RuntimeMissingDialogTest, CloseBoxEndsIt) {
  // What the close box sends.
  PostMessageW(dialog_, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(wait_for_result(), IDCANCEL);
  EXPECT_FALSE(IsWindow(dialog_));
}

}  // namespace
}  // namespace vc::shell::win32
