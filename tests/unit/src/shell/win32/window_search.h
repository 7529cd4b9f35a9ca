// Finding and reading the windows a test made, with the window API, as a user's tools would.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace vc::shell::win32::testing {

inline std::wstring class_of(HWND hwnd) {
  wchar_t name[256] = {};
  GetClassNameW(hwnd, name, 256);
  return name;
}

inline std::wstring text_of(HWND hwnd) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

inline std::vector<HWND> children_of(HWND parent) {
  std::vector<HWND> children;
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&children));
  return children;
}

// A visible top-level window of process with this title (and class, when given), or null.
inline HWND find_window_of(DWORD process_id, const std::wstring& title,
                           const std::wstring& window_class = L"") {
  struct Search {
    DWORD process_id;
    const std::wstring& title;
    const std::wstring& window_class;
    HWND found = nullptr;
  } search{process_id, title, window_class};
  EnumWindows(
      [](HWND hwnd, LPARAM data) -> BOOL {
        auto& search = *reinterpret_cast<Search*>(data);
        DWORD process = 0;
        GetWindowThreadProcessId(hwnd, &process);
        if (process == search.process_id && IsWindowVisible(hwnd) &&
            text_of(hwnd) == search.title &&
            (search.window_class.empty() || class_of(hwnd) == search.window_class)) {
          search.found = hwnd;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A visible top-level window of this process with this title (and class, when given), or null.
inline HWND find_own_window(const std::wstring& title, const std::wstring& window_class = L"") {
  return find_window_of(GetCurrentProcessId(), title, window_class);
}

// Waits, a minute at the most, for something another thread or process does; false if it never
// happened, so the test can say what did not come.
template <class Condition>
bool eventually(Condition condition) {
  for (int attempt = 0; attempt < 600; ++attempt) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace vc::shell::win32::testing
