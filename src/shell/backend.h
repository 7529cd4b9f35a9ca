// The platform backend: the event loop, the window system and native windows with web views. The
// layer above talks to it only through this interface, so a platform is one folder
// (src/shell/gtk/ today, src/shell/win32/ later) and a test can supply a fake.
#pragma once

#include <functional>
#include <memory>

#include "src/context/context.h"
#include "src/shell/ipc.h"
#include "src/shell/os_services.h"
#include "src/shell/shell_error.h"
#include "src/shell/window.h"
#include "src/web/result.h"

namespace vc::shell {

// Handles one request to a custom scheme. view is null when the web view that made the request is
// gone. The responder may be called later, from any thread.
using CustomSchemeHandler =
    std::function<void(std::shared_ptr<WebViewHandle> view, SchemeRequest, SchemeResponder)>;

class Backend {
 public:
  virtual ~Backend() = default;

  // The platform's OS services; lives as long as the backend.
  virtual OsServices& os() = 0;
  // The same services, shared: a detached thread keeps them alive through this, however long it
  // outlives the backend.
  virtual std::shared_ptr<OsServices> shared_os() = 0;

  // Creates the event loop and the window system. Called once, on the main thread, while the
  // application is built; the context outlives the backend's use of it.
  virtual web::Result<void, ShellError> start(const context::Context& context) = 0;

  // Registers a custom scheme for every web view made afterwards: pages may fetch its addresses
  // (with POST bodies, from secure pages too) and every request goes to handler on the UI thread.
  // Main thread, after start() and before the first window.
  virtual void register_custom_scheme(std::string scheme, CustomSchemeHandler handler) = 0;

  // The address under which pages reach a custom scheme, without a trailing "/":
  // "ipc://localhost" on WebKitGTK ("http://ipc.localhost" on WebView2).
  virtual std::string custom_scheme_address(std::string_view scheme) const = 0;

  // Runs the event loop on the calling (main) thread. Calls on_ready exactly once, from inside the
  // loop, when the loop is ready; returns the exit code (0) once the last window is destroyed.
  // A backend that found at start() that this process must open no window (another process has
  // the profile and was asked to show its window; the web engine cannot run here) returns instead
  // without calling on_ready: 0 when another process took over, 1 after telling the user why.
  virtual int run(std::function<void()> on_ready) = 0;

  // Creates a native window with its web view, shows it and starts loading options.url. Main thread
  // only, while the loop runs. The backend owns the window until it is closed; the handle only
  // refers to it.
  virtual web::Result<std::shared_ptr<WebViewHandle>, ShellError> create_window(
      WindowOptions options) = 0;
};

// The backend of the platform this program was built for. Defined by the backend folder that is
// linked in (src/shell/gtk/ on Linux).
std::unique_ptr<Backend> create_platform_backend();

}  // namespace vc::shell
