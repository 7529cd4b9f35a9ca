// The Windows program itself, started as a user would start it: main, the start-up order, the
// facilities (the OAuth listener's sockets among them) and the set-up step with the real Win32
// backend. The test machines have no WebView2 runtime, so the program must show the missing-
// runtime dialog over its main window and, once the dialog is closed, end with a failure status
// and leave no window.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/unit/src/shell/win32/window_search.h"

namespace vc::app {
namespace {

using shell::win32::testing::eventually;
using shell::win32::testing::find_window_of;

constexpr wchar_t kFrameClass[] = L"VellumcoveMainWindow";

// The program beside this test program (the build puts every program in one folder).
std::wstring program_path() {
  wchar_t own[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, own, MAX_PATH);
  std::wstring path(own);
  path.erase(path.find_last_of(L"\\/") + 1);
  return path + L"vellumcove.exe";
}

// A started program, ended by the test (or killed when the test fails before).
class StartedProgram {
 public:
  explicit StartedProgram(std::wstring path) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring command = L"\"" + path + L"\"";
    started_ = CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, &startup, &process_) != 0;
  }
  ~StartedProgram() {
    if (!started_) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.hProcess, 99);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  bool started() const { return started_; }
  DWORD id() const { return process_.dwProcessId; }
  // The exit code once the program has ended within a minute; nullopt if it is still running.
  std::optional<DWORD> exit_code() const {
    if (WaitForSingleObject(process_.hProcess, 60'000) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

 private:
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

TEST(ProgramStartTest, WithoutARuntimeTheProgramShowsTheDialogAndEndsWithFailure) {
  StartedProgram program(program_path());
  ASSERT_TRUE(program.started()) << "cannot start vellumcove.exe beside the test program";
  HWND dialog = nullptr;
  ASSERT_TRUE(eventually([&] { return (dialog = find_window_of(program.id(), L"Error")); }))
      << "no missing-runtime dialog";
  HWND frame = find_window_of(program.id(), L"Vellumcove", kFrameClass);
  EXPECT_NE(frame, nullptr) << "no main window behind the dialog";

  PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(program.exit_code(), std::optional<DWORD>(1));
  EXPECT_FALSE(IsWindow(frame));
}

}  // namespace
}  // namespace vc::app
