// The Win32 frame of a shell window: an ordinary decorated, resizable top-level window at a
// position the system chooses, whose page area (client area) starts at the asked inner size and
// never goes below the minimum inner size, both in logical pixels scaled by the window's own DPI
// (per-monitor: a move to a display of another scale keeps the logical sizes). The web view fills
// the client area; the frame itself knows nothing of it.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "src/shell/os_services.h"
#include "src/shell/window.h"
#include "src/web/result.h"

namespace vc::shell::win32 {

// The physical size of a logical size at dpi (96 is 100 %), rounded to the nearest pixel.
PhysicalSize physical_size_at(LogicalSize logical, unsigned dpi);

// The outer window size (what WM_GETMINMAXINFO's ptMinTrackSize and SetWindowPos speak in) whose
// client area is inner, for a window of these styles at dpi, without a menu.
SIZE outer_size_for_inner(LogicalSize inner, unsigned dpi, DWORD style, DWORD ex_style);

struct FrameOptions {
  std::string title;                           // UTF-8
  LogicalSize inner_size;                      // the page area at creation
  std::optional<LogicalSize> min_inner_size;   // none: the system's own minimum
  HICON icon = nullptr;                        // small and large icon; borrowed, may be null
};

// Owns the native window: destroying the frame destroys the window. UI thread only (the thread
// that created it runs its messages).
class MainWindowFrame {
 public:
  static web::Result<std::unique_ptr<MainWindowFrame>, OsError> create(FrameOptions options);
  ~MainWindowFrame();
  MainWindowFrame(const MainWindowFrame&) = delete;
  MainWindowFrame& operator=(const MainWindowFrame&) = delete;

  HWND hwnd() const { return hwnd_; }
  // The DPI the window is shown at (GetDpiForWindow).
  unsigned dpi() const;

 private:
  explicit MainWindowFrame(FrameOptions options) : options_(std::move(options)) {}
  static LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam,
                                           LPARAM lparam) noexcept;
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);

  FrameOptions options_;
  HWND hwnd_ = nullptr;
};

}  // namespace vc::shell::win32
