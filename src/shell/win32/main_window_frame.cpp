/*
 * Creates a top-level window whose client area has a requested logical size and ties its lifetime
 * to a C++ object. The object's address travels through CreateWindowExW into the window's user
 * data, from where the static window procedure recovers it and passes messages on to the member
 * handler. hwnd_ is the state both sides share: it is set while the window is being created and
 * cleared when the window dies, whichever side ends it. Sizes are converted from logical to
 * physical to outer at the window's current DPI.
 */
#include "src/shell/win32/main_window_frame.h"

#include <cmath>

#include "src/shell/win32/wide_text.h"
#include "src/shell/win32/win32_error.h"

namespace vc::shell::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"VellumcoveMainWindow";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kExStyle = WS_EX_APPWINDOW;

uint32_t scale(uint32_t logical, unsigned dpi) {
  // The product is formed in double, so it cannot wrap in 32 bits. Halves round up: 333 at 144 DPI
  // is 499.5 and gives 500.
  return static_cast<uint32_t>(std::lround(static_cast<double>(logical) * dpi / USER_DEFAULT_SCREEN_DPI));
}

}  // namespace

PhysicalSize physical_size_at(LogicalSize logical, unsigned dpi) {
  return {scale(logical.width, dpi), scale(logical.height, dpi)};
}

SIZE outer_size_for_inner(LogicalSize inner, unsigned dpi, DWORD style, DWORD ex_style) {
  PhysicalSize physical = physical_size_at(inner, dpi);
  RECT rect{0, 0, static_cast<LONG>(physical.width), static_cast<LONG>(physical.height)};
  AdjustWindowRectExForDpi(&rect, style, FALSE, ex_style, dpi);
  // The adjusted rectangle grows outwards from the origin, so left and top are usually negative
  // and only the differences give the size.
  return {rect.right - rect.left, rect.bottom - rect.top};
}

web::Result<std::unique_ptr<MainWindowFrame>, OsError> MainWindowFrame::create(FrameOptions options) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A system colour passed as a class brush must be its index plus one, since a null brush means
  // no background.
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = kWindowClass;
  // The class stays registered after the first frame, so a later create() finds it there and
  // carries on.
  if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return web::fail(os_error_from_win32(GetLastError()));
  }
  // The object must exist before the window, which keeps its raw address; the heap keeps that
  // address stable when the pointer is moved.
  std::unique_ptr<MainWindowFrame> frame(new MainWindowFrame(std::move(options)));
  // Created at the system's position with a provisional size; the inner size is set once the
  // window exists and its DPI (that of the display it landed on) is known.
  HWND hwnd = CreateWindowExW(kExStyle, kWindowClass, utf8_to_wide(frame->options_.title).c_str(),
                              kStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                              nullptr, nullptr, GetModuleHandleW(nullptr), frame.get());
  if (!hwnd) return web::fail(os_error_from_win32(GetLastError()));
  if (frame->options_.icon) {
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(frame->options_.icon));
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(frame->options_.icon));
  }
  // dpi() already sees the real window here, because WM_NCCREATE set hwnd_ during CreateWindowExW.
  SIZE outer = outer_size_for_inner(frame->options_.inner_size, frame->dpi(), kStyle, kExStyle);
  SetWindowPos(hwnd, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  return frame;
}

MainWindowFrame::~MainWindowFrame() {
  // DestroyWindow delivers WM_NCDESTROY before it returns, while the members are still alive. If
  // the window has already gone, hwnd_ is null and nothing is destroyed twice.
  if (hwnd_) DestroyWindow(hwnd_);
}

unsigned MainWindowFrame::dpi() const {
  unsigned dpi = hwnd_ ? GetDpiForWindow(hwnd_) : 0;
  return dpi ? dpi : USER_DEFAULT_SCREEN_DPI;
}

LRESULT CALLBACK MainWindowFrame::window_procedure(HWND hwnd, UINT message, WPARAM wparam,
                                                   LPARAM lparam) noexcept {
  auto* frame = reinterpret_cast<MainWindowFrame*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (message == WM_NCCREATE) {
    frame = static_cast<MainWindowFrame*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    frame->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(frame));
  }
  // Some messages, such as the first WM_GETMINMAXINFO, arrive before WM_NCCREATE has stored the
  // pointer.
  if (!frame) return DefWindowProcW(hwnd, message, wparam, lparam);
  // Last message of the window: both links are cut, and Win32Backend::run drops frames whose
  // hwnd() is null.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    frame->hwnd_ = nullptr;
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  return frame->handle(message, wparam, lparam);
}

LRESULT MainWindowFrame::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETMINMAXINFO:
      // The minimum is the page area's, so the frame around it is added at the window's own DPI;
      // user sizing and SetWindowPos both stop there. No maximum: the window may grow freely.
      if (options_.min_inner_size) {
        SIZE minimum = outer_size_for_inner(*options_.min_inner_size, dpi(), kStyle, kExStyle);
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize = {minimum.cx, minimum.cy};
        return 0;
      }
      break;
    case WM_DPICHANGED: {
      // Moved to a display of another scale: take the size the system suggests, which keeps the
      // logical size.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    default:
      break;
  }
  // WM_CLOSE also ends up here; the default handling destroys the window, which leads to the
  // WM_NCDESTROY branch above.
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

}  // namespace vc::shell::win32
