// The platform backend: the event loop, the window system and native windows with web views. The
// layer above talks to it only through this interface, so a platform is one folder
// (src/shell/gtk/ today, src/shell/win32/ later) and a test can supply a fake.
#pragma once

#include <functional>
#include <memory>

#include "src/context/context.h"
#include "src/shell/os_services.h"
#include "src/shell/shell_error.h"
#include "src/shell/window.h"
#include "src/web/result.h"

namespace vc::shell {

class Backend {
 public:
  virtual ~Backend() = default;

  // The platform's OS services; lives as long as the backend.
  virtual OsServices& os() = 0;

  // Creates the event loop and the window system. Called once, on the main thread, while the
  // application is built; the context outlives the backend's use of it.
  virtual web::Result<void, ShellError> start(const context::Context& context) = 0;

  // Runs the event loop on the calling (main) thread. Calls on_ready exactly once, from inside the
  // loop, when the loop is ready; returns the exit code (0) once the last window is destroyed.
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
