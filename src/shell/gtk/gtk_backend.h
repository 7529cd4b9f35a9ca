// The GTK 3 + WebKitGTK backend: the GTK main loop, top-level windows with one web view each, and
// a persistent engine profile named after the application identifier.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/shell/backend.h"
#include "src/shell/gtk/acceleration_policy.h"
#include "src/shell/gtk/document_portal.h"
#include "src/shell/gtk/downloads.h"
#include "src/shell/gtk/gl_probe.h"
#include "src/shell/gtk/gobject_ref.h"
#include "src/shell/gtk/navigation_gate.h"
#include "src/shell/gtk/permission_prompts.h"
#include "src/shell/gtk/profile_lock.h"
#include "src/shell/gtk/sandbox_probe.h"
#include "src/shell/gtk/signal_connection.h"
#include "src/shell/gtk/wayland_display.h"
#include "src/shell/gtk/single_instance.h"
#include "src/shell/gtk/start_refusal.h"
#include "src/shell/gtk/web_view_host.h"

namespace vc::shell::gtk {

// Opening addresses through GIO, which asks the desktop (xdg-open rules, the portal in a sandbox).
class GioOsServices : public PlatformOsServices {
 public:
  web::Result<void, OsError> open_with_default_handler(const std::string& address) override;
};

class GtkBackend : public Backend {
 public:
  OsServices& os() override { return *os_; }
  std::shared_ptr<OsServices> shared_os() override { return os_; }
  web::Result<void, ShellError> start(const context::Context& context) override;
  void register_custom_scheme(std::string scheme, CustomSchemeHandler handler) override;
  std::string custom_scheme_address(std::string_view scheme) const override;
  int run(std::function<void()> on_ready) override;
  web::Result<std::shared_ptr<WebViewHandle>, ShellError> create_window(
      WindowOptions options) override;

  // Loop callbacks, for the trampolines.
  void loop_ready();
  void spelling_time();
  void acceleration_wait_over();

 private:
  void window_destroyed(WebViewHost* host);
  // The host of view, or null when it is none of the windows'.
  WebViewHost* host_of(WebKitWebView* view) const;
  // The same, for a window's view or the view of one of its page's blank popups (whose downloads
  // are the window's).
  WebViewHost* host_holding(WebKitWebView* view) const;
  // Runs on_ready once the loop runs, the document portal has answered and the display's GL is
  // known (or has kept the first window waiting long enough).
  void start_when_ready();

  // Raises the window for a later start; UI thread.
  void activated();
  // Starts asking the display for its GL, unless the user chose the engine's compositing.
  void probe_acceleration();
  // The display's policy, once known: for every window from then on.
  void acceleration_known(AccelerationPolicy policy);

  std::shared_ptr<GioOsServices> os_ = std::make_shared<GioOsServices>();
  // Before the context: every web process it starts may need the link.
  std::optional<WaylandDisplayLink> wayland_link_;
  std::string app_id_;
  std::string product_name_;
  // Before the engine: the claim on the application id and the profile's lock. When start()
  // finds that this process must not open its window, run() ends at once instead: with 0 when
  // another process was asked to show its own, with 1 after telling the user why.
  std::unique_ptr<SingleInstance> instance_;
  std::optional<ProfileLock> profile_lock_;
  bool handed_over_ = false;
  std::optional<StartRefusal> refusal_;
  GtkWindow* refusal_dialog_ = nullptr;  // (transfer none): shown by run() until it is closed
  GObjectRef<WebKitWebContext> web_context_;
  std::function<void()> on_ready_;
  SourceId ready_source_;
  SourceId spelling_source_;
  std::shared_ptr<DocumentPortal> document_portal_;
  bool loop_running_ = false;
  bool portal_answered_ = false;
  // Before the hosts: their views' downloads and requests reach these until the views are gone.
  std::unique_ptr<DownloadConsent> downloads_;
  std::unique_ptr<PermissionPrompts> permission_prompts_;
  std::vector<std::unique_ptr<WebViewHost>> hosts_;
  // None until the display's GL is known (acceleration_policy.h); meanwhile, and when the user
  // chose it, the engine's own policy holds. A view takes the policy only when it is made: the
  // engine keeps the one its page started with.
  std::optional<AccelerationPolicy> acceleration_;
  std::unique_ptr<GlProbe> gl_probe_;
  bool acceleration_settled_ = true;  // no probe is still awaited by the first window
  SourceId acceleration_deadline_;
  // After the hosts: its judge reads them, so it is destroyed first. Null when the shell runs
  // without it.
  std::unique_ptr<NavigationGate> navigation_gate_;
};

}  // namespace vc::shell::gtk
