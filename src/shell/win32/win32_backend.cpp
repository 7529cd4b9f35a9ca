#include "src/shell/win32/win32_backend.h"

#include <cstring>

#include "src/shell/win32/runtime_missing_dialog.h"

namespace vc::shell::win32 {
namespace {

// The runtime's product code in the updater's client list.
constexpr wchar_t kRuntimeClientKey[] =
    L"Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

bool version_named(HKEY root, const std::wstring& key) {
  wchar_t version[64] = {};
  DWORD size = sizeof version;
  if (RegGetValueW(root, key.c_str(), L"pv", RRF_RT_REG_SZ, nullptr, version, &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  return version[0] != L'\0' && std::wstring(version) != L"0.0.0.0";
}

// A 32-bit icon with alpha from RGBA pixels: the colour bitmap in BGRA, alpha straight (icons
// take it unpremultiplied), and an all-opaque mask, which the alpha channel overrides.
HICON icon_from_rgba(const context::WindowIcon& image) {
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = static_cast<LONG>(image.width);
  header.bV5Height = -static_cast<LONG>(image.height);  // rows from the top down
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                    &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!colour) return nullptr;
  auto* out = static_cast<uint8_t*>(bits);
  for (size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    out[i] = image.pixels[i + 2];
    out[i + 1] = image.pixels[i + 1];
    out[i + 2] = image.pixels[i];
    out[i + 3] = image.pixels[i + 3];
  }
  HBITMAP mask = CreateBitmap(static_cast<int>(image.width), static_cast<int>(image.height), 1, 1,
                              nullptr);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = colour;
  info.hbmMask = mask;
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(colour);
  DeleteObject(mask);
  return icon;
}

// What the layer holds of a window whose web view does not exist: the label, and nothing to do.
class AbsentWebView : public WebViewHandle {
 public:
  explicit AbsentWebView(std::string label) : label_(std::move(label)) {}
  const std::string& label() const override { return label_; }
  void evaluate_script(std::string, std::string) override {}
  void request_focus() override {}
  // No page is ever loaded, so the first document never changes.
  uint64_t document_serial() const override { return 0; }

 private:
  std::string label_;
};

}  // namespace

bool webview2_runtime_installed() {
  const std::wstring machine_32 = std::wstring(L"SOFTWARE\\WOW6432Node\\") + kRuntimeClientKey;
  const std::wstring machine_64 = std::wstring(L"SOFTWARE\\") + kRuntimeClientKey;
  const std::wstring user = std::wstring(L"Software\\") + kRuntimeClientKey;
  return version_named(HKEY_LOCAL_MACHINE, machine_32) ||
         version_named(HKEY_LOCAL_MACHINE, machine_64) || version_named(HKEY_CURRENT_USER, user);
}

Win32Backend::Win32Backend() = default;

Win32Backend::~Win32Backend() {
  frames_.clear();
  if (default_icon_) DestroyIcon(default_icon_);
}

web::Result<void, ShellError> Win32Backend::start(const context::Context& context) {
  loop_thread_ = GetCurrentThreadId();
  const context::WindowIcon& icon = context.default_window_icon;
  if (icon.pixels.size() == size_t{icon.width} * icon.height * 4) default_icon_ = icon_from_rgba(icon);
  return web::Result<void, ShellError>::ok();
}

void Win32Backend::register_custom_scheme(std::string scheme, CustomSchemeHandler handler) {
  // Kept for the web view, which would serve them through its resource-request filter.
  schemes_.emplace_back(std::move(scheme), std::move(handler));
}

std::string Win32Backend::custom_scheme_address(std::string_view scheme) const {
  return "http://" + std::string(scheme) + ".localhost";
}

int Win32Backend::run(std::function<void()> on_ready) {
  loop_thread_ = GetCurrentThreadId();
  // The ready report comes from inside the loop, as its first message.
  auto* ready = new std::function<void()>(std::move(on_ready));
  PostThreadMessageW(loop_thread_, WM_APP, 0, reinterpret_cast<LPARAM>(ready));
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.hwnd == nullptr && message.message == WM_APP) {
      std::unique_ptr<std::function<void()>> report(
          reinterpret_cast<std::function<void()>*>(message.lParam));
      (*report)();
      // Nothing was made, or all was given up again (the runtime is missing): the loop ends.
      if (frames_.empty()) PostQuitMessage(exit_code_);
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
    // The last window is gone: end the loop.
    std::erase_if(frames_, [](const auto& frame) { return frame->hwnd() == nullptr; });
    if (frames_.empty()) PostQuitMessage(exit_code_);
  }
  return static_cast<int>(message.wParam);
}

web::Result<std::shared_ptr<WebViewHandle>, ShellError> Win32Backend::create_window(
    WindowOptions options) {
  FrameOptions frame_options{options.title, options.inner_size, options.min_inner_size,
                             default_icon_};
  auto frame = MainWindowFrame::create(std::move(frame_options));
  if (!frame) return web::fail(ShellError{ShellErrorKind::kWindowCreationFailed, frame.error().text()});

  if (!runtime_installed_()) {
    // The dialog blocks until the user closes it; the window is then discarded and, with no
    // window left, the loop ends with a failure status. The set-up step is not told.
    show_runtime_missing_dialog(*os_);
    frame->reset();
    exit_code_ = 1;
    return std::shared_ptr<WebViewHandle>(std::make_shared<AbsentWebView>(options.label));
  }
  // TODO: create the WebView2 environment and controller in the frame; this needs the WebView2
  // SDK, which the build machines cannot get.
  frame->reset();
  return web::fail(ShellError{ShellErrorKind::kWindowCreationFailed,
                              "the WebView2 web view is not part of this build"});
}

}  // namespace vc::shell::win32

namespace vc::shell {

std::unique_ptr<Backend> create_platform_backend() { return std::make_unique<win32::Win32Backend>(); }

}  // namespace vc::shell
