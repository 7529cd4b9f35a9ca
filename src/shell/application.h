// The application: built from a builder (facilities, a set-up step) and the application context,
// then run on the main thread until its last window is gone.
//
//   ApplicationBuilder builder(create_platform_backend());
//   builder.register_facility(std::make_unique<OpenerFacility>(...));
//   builder.provide_builtin_facility(std::make_unique<EventFacility>());
//   builder.set_command_bridge(make_command_bridge);
//   builder.set_setup(create_main_window);
//   auto app = std::move(builder).build(std::move(context));
//   if (!app) fatal(...);
//   return (*app)->run();
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>
#include <string>

#include "src/context/context.h"
#include "src/shell/backend.h"
#include "src/shell/command_bridge.h"
#include "src/shell/facility.h"
#include "src/shell/os_services.h"
#include "src/shell/shell_error.h"
#include "src/shell/task_pool.h"
#include "src/shell/window.h"
#include "src/web/result.h"
#include "src/web/url.h"

namespace vc::shell {

class Application;

// Called once, on the main thread, when the event loop is ready. An error ends the process.
using SetupStep = std::function<web::Result<void, SetupError>(Application&)>;

// Makes the command bridge once the application exists (its context, facilities and worker pool).
using CommandBridgeFactory = std::function<std::unique_ptr<CommandBridge>(Application&)>;

// The built-in facilities, added by build() after the registered ones, in this order.
inline constexpr std::string_view kBuiltinFacilityNames[] = {"event", "window"};

class ApplicationBuilder {
 public:
  // The shell's defaults: no facilities, no set-up step, the given platform backend.
  explicit ApplicationBuilder(std::unique_ptr<Backend> backend);

  // Registration order is kept and is the order in which facilities are consulted.
  ApplicationBuilder& register_facility(std::unique_ptr<Facility> facility);
  ApplicationBuilder& set_setup(SetupStep setup);
  // The implementation of a built-in facility (one of kBuiltinFacilityNames, by its name()).
  // build() puts it in the built-in's place; a built-in nobody provides is a facility without
  // commands.
  ApplicationBuilder& provide_builtin_facility(std::unique_ptr<Facility> facility);
  // The page command bridge. Without one, pages get no bridge scripts and the "ipc" scheme is not
  // registered.
  ApplicationBuilder& set_command_bridge(CommandBridgeFactory factory);

  // The OS services, for start-up work that precedes build() (the context-building thread).
  OsServices& os() { return backend_->os(); }

  // Starts the backend's event loop and window system, adds the built-in facilities and
  // initialises every facility in order. Main thread only. Fails with the first error.
  web::Result<std::unique_ptr<Application>, ShellError> build(context::Context context) &&;

 private:
  std::unique_ptr<Backend> backend_;
  FacilityRegistry facilities_;
  SetupStep setup_;
  CommandBridgeFactory bridge_factory_;
  std::vector<std::unique_ptr<Facility>> builtins_;
};

class Application {
 public:
  const context::Context& context() const { return context_; }
  const FacilityRegistry& facilities() const { return facilities_; }
  OsServices& os() { return backend_->os(); }
  // The OS services, for threads that may outlive the application.
  std::shared_ptr<OsServices> shared_os() { return backend_->shared_os(); }

  // Runs task on the shared worker pool of asynchronous commands. Any thread may call.
  void run_async(std::function<void()> task) { pool_->post(std::move(task)); }

  // The address under which pages reach a custom scheme of this platform's web view, e.g.
  // "ipc://localhost"; see Backend::custom_scheme_address.
  std::string custom_scheme_address(std::string_view scheme) const {
    return backend_->custom_scheme_address(scheme);
  }

  // The web view with that label (its window has the same label), or null when there is none.
  // Any thread.
  std::shared_ptr<WebViewHandle> find_webview(std::string_view label) const;
  // Every open web view, in the order their windows were made. Any thread.
  std::vector<std::shared_ptr<WebViewHandle>> webviews() const;

  // Runs the event loop on the calling (main) thread. When the loop is ready the set-up step runs
  // once; if it fails, the process ends with "Failed to setup app: error encountered during setup
  // hook: {description}". Returns the exit code, 0, when the last window has been destroyed, or
  // at once when the backend opens no window (Backend::run).
  int run();

  // Takes the facilities down first (after the bridge and the worker pool, which call into them),
  // while the web views they deliver to are still listed; see the definition.
  ~Application();

 private:
  friend class ApplicationBuilder;
  friend class WindowBuilder;
  Application(std::unique_ptr<Backend> backend, FacilityRegistry facilities, SetupStep setup,
              context::Context context);

  void on_ready();

  std::unique_ptr<Backend> backend_;
  FacilityRegistry facilities_;
  SetupStep setup_;
  context::Context context_;
  std::unique_ptr<TaskPool> pool_;
  mutable std::mutex webviews_mutex_;
  std::vector<std::shared_ptr<WebViewHandle>> webviews_;  // guarded by webviews_mutex_
  std::unique_ptr<CommandBridge> bridge_;  // made last, destroyed first
};

// Builds one window with its web view. Defaults: empty title, inner size 800 x 600, no minimum,
// the context's default window icon, no scripts, every navigation allowed, every new window
// denied, the pages of the window URL's origin its own.
class WindowBuilder {
 public:
  WindowBuilder(Application& app, std::string label, web::Url url);

  WindowBuilder& title(std::string title);
  WindowBuilder& inner_size(uint32_t width, uint32_t height);
  WindowBuilder& min_inner_size(uint32_t width, uint32_t height);
  // The window's own icon instead of the context's default one; its pixels must outlive build().
  WindowBuilder& icon(context::WindowIcon icon);
  WindowBuilder& add_document_script(std::string source, bool top_frame_only);
  // The window's own navigation policy, a pure verdict. When it allows, the facilities are asked
  // too, in registration order, and any of them can refuse. An address that does not parse is
  // allowed without asking anyone. The window carries out kRefuseAndOpenExternally itself, once
  // per refused hop.
  WindowBuilder& on_navigation(NavigationCallback callback);
  // An address that does not parse is denied without calling the callback.
  WindowBuilder& on_new_window(NewWindowCallback callback);
  // Which pages are the app's own (WindowOptions::is_own_page), a pure verdict on the parsed
  // address of a top-level document; one that does not parse is not. Default: the pages of the
  // window URL's origin.
  WindowBuilder& own_pages(OwnPageCallback callback);

  // Creates the window and its web view and starts loading the URL. Main thread only, while the
  // application runs. Returns the web view's handle, which the caller may drop: the window lives
  // until the user closes it. The builder is spent afterwards. Fails, creating nothing, if the
  // icon does not hold width * height * 4 bytes.
  web::Result<std::shared_ptr<WebViewHandle>, ShellError> build();

 private:
  Application& app_;
  web::Url url_;
  WindowOptions options_;
  NavigationCallback navigation_;
  NewWindowCallback new_window_;
  OwnPageCallback own_pages_;
};

}  // namespace vc::shell
