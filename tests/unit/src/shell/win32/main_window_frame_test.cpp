/*
 * Checks how logical page sizes turn into physical pixels and how a real top-level window keeps
 * them. The table tests need no window: they compare physical_size_at and outer_size_for_inner
 * with fixed numbers and the system's own frame size. Other tests open a MainWindowFrame and look
 * at its HWND through the Win32 API, handling pending messages before they measure. The 144 dpi
 * test starts this same program again for one window test and hands it the expected DPI in
 * VC_EXPECTED_DPI. Meanwhile a registry value of the user is changed, so nothing between that
 * write and its restoration may return early.
 */
#include "src/shell/win32/main_window_frame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace vc::shell::win32 {
namespace {

constexpr LogicalSize kInner{1200, 800};
constexpr LogicalSize kMinimum{800, 560};

struct ScaleCase {
  const char* name;
  unsigned dpi;
  PhysicalSize inner;
  PhysicalSize minimum;
};

// Each size is the logical one times dpi / 96: at 144, 1200 x 800 becomes 1800 x 1200 and 800 x
// 560 becomes 1200 x 840. All rows divide evenly, so they say nothing about rounding.
const ScaleCase kScaleCases[] = {
    {"dpi_96_is_100_percent", 96, {1200, 800}, {800, 560}},
    {"dpi_144_is_150_percent", 144, {1800, 1200}, {1200, 840}},
    {"dpi_120_is_125_percent", 120, {1500, 1000}, {1000, 700}},
};

class FrameScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(FrameScaleTest, LogicalSizesBecomePhysicalAtTheWindowsDpi) {
  EXPECT_EQ(physical_size_at(kInner, GetParam().dpi), GetParam().inner);
  EXPECT_EQ(physical_size_at(kMinimum, GetParam().dpi), GetParam().minimum);
}

// The outer size is the page area plus the frame at that DPI, as the system computes the frame.
TEST_P(FrameScaleTest, MinimumTrackSizeIsThePageAreaPlusTheFrame) {
  const unsigned dpi = GetParam().dpi;
  SIZE outer = outer_size_for_inner(kMinimum, dpi, WS_OVERLAPPEDWINDOW, WS_EX_APPWINDOW);
  // Adjusting an empty rectangle leaves the frame alone: left and top move below zero, right and
  // bottom above it, so the differences are the total frame width and height. FALSE means the
  // window has no menu bar.
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_APPWINDOW, dpi);
  EXPECT_EQ(outer.cx, static_cast<LONG>(GetParam().minimum.width) + frame.right - frame.left);
  EXPECT_EQ(outer.cy, static_cast<LONG>(GetParam().minimum.height) + frame.bottom - frame.top);
  EXPECT_GT(frame.bottom - frame.top, 0);  // a title bar and borders
}

// The row names become part of the test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, FrameScaleTest, ::testing::ValuesIn(kScaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A client rectangle starts at 0,0, so its right and bottom are the width and height.
SIZE client_size(HWND hwnd) {
  RECT client;
  GetClientRect(hwnd, &client);
  return {client.right, client.bottom};
}

// Handles what is queued now and returns as soon as the queue is empty, where GetMessageW would
// block.
void pump_messages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// A real window at the display's DPI, resized from inside the program.
TEST(MainWindowFrameTest, OpensAtTheInnerSizeAndStopsAtTheMinimum) {
  auto frame = MainWindowFrame::create({"Vellumcove", kInner, kMinimum, nullptr});
  ASSERT_TRUE(frame) << frame.error().text();
  HWND hwnd = (*frame)->hwnd();
  pump_messages();
  const unsigned dpi = (*frame)->dpi();
  // Set by the test below, which runs this one in a process of its own at another scale.
  if (const char* expected = std::getenv("VC_EXPECTED_DPI")) {
    // Without this check the child run could pass at 96 dpi and prove nothing about 144.
    ASSERT_EQ(dpi, static_cast<unsigned>(std::stoul(expected)));
  }
  const PhysicalSize inner = physical_size_at(kInner, dpi);
  const PhysicalSize minimum = physical_size_at(kMinimum, dpi);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  wchar_t title[64] = {};
  GetWindowTextW(hwnd, title, 64);
  EXPECT_EQ(std::wstring(title), L"Vellumcove");
  EXPECT_EQ(client_size(hwnd).cx, static_cast<LONG>(inner.width));
  EXPECT_EQ(client_size(hwnd).cy, static_cast<LONG>(inner.height));

  struct Resize {
    const char* name;
    int width, height;
    LONG expected_width, expected_height;
  };
  // Width and height are asked as outer sizes, while the expected values are client sizes; -1
  // means no clamping on that axis. The rows must hold at both scales: 1300 and 1100 stay above
  // the 150 % minimum of 1200 x 840 with room left for the frame.
  const Resize resizes[] = {
      {"much_smaller", 100, 100, static_cast<LONG>(minimum.width), static_cast<LONG>(minimum.height)},
      {"narrower_only", 300, 1100, static_cast<LONG>(minimum.width), -1},
      {"lower_only", 1300, 200, -1, static_cast<LONG>(minimum.height)},
      {"larger_without_limit", 1900, 1150, -1, -1},
  };
  for (const Resize& resize : resizes) {
    SCOPED_TRACE(resize.name);
    SetWindowPos(hwnd, nullptr, 0, 0, resize.width, resize.height, SWP_NOMOVE | SWP_NOZORDER);
    pump_messages();
    RECT window;
    GetWindowRect(hwnd, &window);
    SIZE client = client_size(hwnd);
    // The frame is measured from the window itself, so an axis that is not clamped must give the
    // asked size minus this. For narrower_only at 96 dpi the client width is 800 and the height
    // 1100 minus frame_height.
    const LONG frame_width = (window.right - window.left) - client.cx;
    const LONG frame_height = (window.bottom - window.top) - client.cy;
    EXPECT_EQ(client.cx, resize.expected_width >= 0 ? resize.expected_width : resize.width - frame_width);
    EXPECT_EQ(client.cy,
              resize.expected_height >= 0 ? resize.expected_height : resize.height - frame_height);
  }
}

// The display's scale is read when a process starts (Wine: the LogPixels setting of the user), so
// the test above runs again in a child process started while the setting says 150 %. The program
// is per-monitor DPI aware through its manifest, so its window sees the display's 144 dpi itself.
TEST(MainWindowFrameTest, OpensAtTheInnerSizeAndStopsAtTheMinimumAt144Dpi) {
  HKEY desktop = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0,
                          KEY_QUERY_VALUE | KEY_SET_VALUE, &desktop),
            ERROR_SUCCESS);
  // The old value is kept so that the user's setting can be put back; if there was none, the value
  // is deleted at the end.
  DWORD old_value = 0, size = sizeof old_value;
  const bool had_value = RegQueryValueExW(desktop, L"LogPixels", nullptr, nullptr,
                                          reinterpret_cast<BYTE*>(&old_value), &size) == ERROR_SUCCESS;
  const DWORD scaled = 144;
  ASSERT_EQ(RegSetValueExW(desktop, L"LogPixels", 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&scaled), sizeof scaled),
            ERROR_SUCCESS);

  wchar_t program[MAX_PATH];
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  // The path is quoted because it may contain spaces. The filter has no wildcard, so it matches
  // the first window test alone; if it also matched this test, each child would start another.
  std::wstring command = std::wstring(L"\"") + program +
                         L"\" --gtest_filter=MainWindowFrameTest.OpensAtTheInnerSizeAndStopsAtTheMinimum";
  SetEnvironmentVariableW(L"VC_EXPECTED_DPI", L"144");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  // CreateProcessW may write into its command line, so it gets the string's own buffer and not a
  // constant. The null environment gives the child a copy of this process's variables, which is
  // why VC_EXPECTED_DPI is set before and can be cleared right after.
  const BOOL started = CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &child);
  SetEnvironmentVariableW(L"VC_EXPECTED_DPI", nullptr);
  // Starts as a failure, so a child whose exit code can't be read does not count as passed.
  DWORD exit_code = 1;
  if (started) {
    WaitForSingleObject(child.hProcess, INFINITE);
    GetExitCodeProcess(child.hProcess, &exit_code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
  }
  // The setting goes back only after the child has ended, and before the assertions below, since a
  // failed ASSERT returns from the test at once.
  if (had_value) {
    RegSetValueExW(desktop, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_value),
                   sizeof old_value);
  } else {
    RegDeleteValueW(desktop, L"LogPixels");
  }
  RegCloseKey(desktop);
  ASSERT_TRUE(started);
  EXPECT_EQ(exit_code, 0u) << "the window at 144 dpi did not keep its sizes (output above)";
}

TEST(MainWindowFrameTest, WithoutMinimumTheSystemsOwnLimitApplies) {
  auto frame = MainWindowFrame::create({"Vellumcove", kInner, std::nullopt, nullptr});
  ASSERT_TRUE(frame) << frame.error().text();
  HWND hwnd = (*frame)->hwnd();
  // 300 x 200 lies far below kMinimum, so a limit applied without being asked for would show here.
  SetWindowPos(hwnd, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
  pump_messages();
  RECT window;
  GetWindowRect(hwnd, &window);
  EXPECT_EQ(window.right - window.left, 300);
  EXPECT_EQ(window.bottom - window.top, 200);
}

TEST(MainWindowFrameTest, DestroyingTheFrameDestroysTheWindow) {
  auto frame = MainWindowFrame::create({"Vellumcove", kInner, kMinimum, nullptr});
  ASSERT_TRUE(frame);
  // The handle is copied out first, because the frame object is gone after reset().
  HWND hwnd = (*frame)->hwnd();
  ASSERT_TRUE(IsWindow(hwnd));
  frame->reset();
  EXPECT_FALSE(IsWindow(hwnd));
}

}  // namespace
}  // namespace vc::shell::win32
