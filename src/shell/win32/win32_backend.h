// The Win32 backend: the message loop, top-level windows (MainWindowFrame), the desktop's open
// (ShellExecuteExW) and the missing-runtime dialog, behind the layer's Backend seam.
//
// The web view inside each window is WebView2, whose SDK (headers and the loader) this build does
// not have. What does not need the SDK is here: finding out whether a runtime is installed, and
// the missing-runtime path (dialog, window discarded, the loop ends with status 1). With a runtime
// present, creating the web view is not possible in this build and is reported as a window
// creation failure; document scripts, the navigation and new-window callbacks, host messages, the
// "ipc" scheme (served as http://ipc.localhost through the web view's resource filter) and script
// evaluation all hang off that missing web view.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/shell/backend.h"
#include "src/shell/win32/main_window_frame.h"
#include "src/shell/win32/shell_execute.h"

namespace vc::shell::win32 {

// Whether a WebView2 runtime is installed for this user or the machine: the runtime's client key
// of the updater (per machine, 32- and 64-bit views, then per user) names a version other than
// 0.0.0.0. This is how Microsoft documents detecting the evergreen runtime without the loader.
bool webview2_runtime_installed();

class Win32Backend : public Backend {
 public:
  Win32Backend();
  ~Win32Backend() override;

  OsServices& os() override { return *os_; }
  std::shared_ptr<OsServices> shared_os() override { return os_; }
  web::Result<void, ShellError> start(const context::Context& context) override;
  void register_custom_scheme(std::string scheme, CustomSchemeHandler handler) override;
  std::string custom_scheme_address(std::string_view scheme) const override;
  int run(std::function<void()> on_ready) override;
  web::Result<std::shared_ptr<WebViewHandle>, ShellError> create_window(
      WindowOptions options) override;

  // Replaces the runtime check, for tests that need the other answer. Main thread, before
  // create_window.
  void set_runtime_check(std::function<bool()> check) { runtime_installed_ = std::move(check); }

 private:
  std::shared_ptr<ShellExecuteOsServices> os_ = std::make_shared<ShellExecuteOsServices>();
  std::function<bool()> runtime_installed_ = webview2_runtime_installed;
  std::vector<std::pair<std::string, CustomSchemeHandler>> schemes_;
  std::vector<std::unique_ptr<MainWindowFrame>> frames_;
  HICON default_icon_ = nullptr;
  int exit_code_ = 0;
  DWORD loop_thread_ = 0;
};

}  // namespace vc::shell::win32
