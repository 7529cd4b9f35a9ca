#include "src/shell/gtk/gtk_backend.h"

#include <gdk/gdkx.h>
#include <gio/gio.h>

#include "src/shell/gtk/custom_scheme.h"
#include "src/shell/gtk/gio_error.h"
#include "src/shell/gtk/private_folder.h"
#include "src/shell/gtk/spell_checking.h"
#include "src/shell/gtk/ui_thread.h"
#include "src/shell/gtk/wayland_display.h"
#include "src/shell/gtk/window_placement.h"

namespace vc::shell::gtk {
namespace {

using web::fail;
using web::Result;

gboolean on_loop_ready(gpointer backend) noexcept {
  static_cast<GtkBackend*>(backend)->loop_ready();
  return G_SOURCE_REMOVE;
}

// Applies the display's policy to a view's settings, which the view's blank popups share.
void apply_acceleration(WebKitWebView* view, AccelerationPolicy policy) {
  if (policy != AccelerationPolicy::kNever) return;  // the engine's default composites
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

std::optional<std::string_view> environment(const char* name) {
  const char* value = g_getenv(name);
  return value ? std::optional<std::string_view>(value) : std::nullopt;
}

// How long the first window waits for the display's GL at most: a driver takes tens of
// milliseconds to load, which the probe spends while the engine and the portal start; one that
// takes longer does not hold the window back, which then has the engine's policy.
constexpr guint kAccelerationWaitMs = 250;

gboolean on_acceleration_deadline(gpointer backend) noexcept {
  static_cast<GtkBackend*>(backend)->acceleration_wait_over();
  return G_SOURCE_REMOVE;
}

gboolean on_spelling_time(gpointer backend) noexcept {
  static_cast<GtkBackend*>(backend)->spelling_time();
  return G_SOURCE_REMOVE;
}

// The engine profile: cookies, local storage and cache live in folders named after the
// application identifier in the user's data and cache folders ($XDG_DATA_HOME and
// $XDG_CACHE_HOME, defaulting to ~/.local/share and ~/.cache), so a signed-in user stays signed
// in across restarts. The window's state is kept in the state folder ($XDG_STATE_HOME,
// window_placement.h).
// The profile folder, where the engine keeps cookies and storage: see create_web_context.
std::string profile_folder(const std::string& identifier) {
  g_autofree char* data_dir = g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr);
  return data_dir;
}

std::string cache_folder(const std::string& identifier) {
  g_autofree char* cache_dir =
      g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr);
  return cache_dir;
}

std::string state_folder(const std::string& identifier) {
  g_autofree char* state_dir =
      g_build_filename(g_get_user_state_dir(), identifier.c_str(), nullptr);
  return state_dir;
}

// Every folder the shell keeps the user's things in, 0700 (private_folder.h). A folder that
// cannot be made private is said on stderr and used as it is: the profile lock refuses the one
// the engine cannot do without.
void keep_folders_private(const std::string& identifier) {
  for (const std::string& folder :
       {profile_folder(identifier), cache_folder(identifier), state_folder(identifier)}) {
    if (auto kept = keep_private_folder(folder); !kept) {
      g_printerr("vellumcove: %s %s\n", folder.c_str(), kept.error().c_str());
    }
  }
}

GObjectRef<WebKitWebContext> create_web_context(const context::Context& context) {
  const std::string data_dir_text = profile_folder(context.identity.identifier);
  const char* data_dir = data_dir_text.c_str();
  const std::string cache_dir = cache_folder(context.identity.identifier);
  // (transfer full)
  g_autoptr(WebKitWebsiteDataManager) manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir, "base-cache-directory", cache_dir.c_str(), nullptr);
  // (transfer full); the context keeps its own reference to the manager.
  auto web_context = GObjectRef<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(manager));
  // Web processes run in the engine's sandbox (bubblewrap): namespaces of their own, no access to
  // the user's files; rendered hosts may be hostile. NOTE: a sandboxed web process reaches an X
  // display only through its socket file in /tmp/.X11-unix.
  webkit_web_context_set_sandbox_enabled(web_context.get(), TRUE);
  // (transfer none): owned by the context.
  WebKitCookieManager* cookies = webkit_web_context_get_cookie_manager(web_context.get());
  g_autofree char* cookie_file = g_build_filename(data_dir, "cookies.sqlite", nullptr);
  webkit_cookie_manager_set_persistent_storage(cookies, cookie_file,
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return web_context;
}

}  // namespace

Result<void, OsError> GioOsServices::open_with_default_handler(const std::string& address) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GAppLaunchContext) launch = new_launch_context();  // (transfer full)
  if (!g_app_info_launch_default_for_uri(address.c_str(), launch, &error)) {
    // GIO reports its own error domains; gio_error.h turns them into errno form.
    if (!error) return fail(OsError{0, "unknown error"});
    return fail(os_error_from_gio(*error));
  }
  return Result<void, OsError>::ok();
}

Result<void, ShellError> GtkBackend::start(const context::Context& context) {
  // One name for the desktop to match the window to its launcher: the application id is the
  // desktop entry's id (packaging/), the Wayland app_id and both parts of the X11 WM_CLASS (GTK
  // takes the program name for the app_id and WM_CLASS's instance, the program class for its
  // class, which it would otherwise capitalise).
  const char* application_id = context.identity.identifier.c_str();
  g_set_prgname(application_id);
  g_set_application_name(context.identity.product_name.c_str());
  // Before GTK connects and before the engine's first web process: both use the name it sets.
  wayland_link_ = make_wayland_display_reachable();
  // Command-line arguments are ignored, so GTK gets none either.
  if (!gtk_init_check(nullptr, nullptr)) {
    return fail(ShellError{ShellErrorKind::kWindowSystemUnavailable, "cannot open display"});
  }
  gdk_set_program_class(application_id);
  app_id_ = context.identity.identifier;
  product_name_ = context.identity.product_name;
  // Before anything of the engine: a second start hands over to the first; a profile that
  // another process has open, or a page sandbox that cannot run, is explained instead.
  instance_ = SingleInstance::claim(app_id_, [this] { activated(); });
  if (!instance_) {
    handed_over_ = true;
    return Result<void, ShellError>::ok();
  }
  keep_folders_private(app_id_);
  if (auto lock = ProfileLock::take(profile_folder(app_id_)); lock) {
    profile_lock_.emplace(std::move(lock).value());
  } else {
    refusal_ = lock.error();
    return Result<void, ShellError>::ok();
  }
  if (auto refused = sandbox_probe()) {
    refusal_ = std::move(refused);
    return Result<void, ShellError>::ok();
  }
  // Only where a window will open: a start that is refused has no page to draw.
  probe_acceleration();
  web_context_ = create_web_context(context);
  // The sandbox takes the portal's folder only before the first web process, so the first window
  // waits for the portal's answer.
  document_portal_ = DocumentPortal::share_with_sandbox(web_context_.get(),
                                                        context.identity.identifier, [this] {
    portal_answered_ = true;
    start_when_ready();
  });
  downloads_ = std::make_unique<DownloadConsent>(
      web_context_.get(), app_id_, [this](WebKitWebView* view) { return host_holding(view); });
  permission_prompts_ = std::make_unique<PermissionPrompts>(
      AppOrigins(context.permissions), context.identity.product_name,
      std::make_unique<DesktopNotifications>(context.identity.product_name, application_id,
                                             context.default_window_icon));
  navigation_gate_ = NavigationGate::open(
      web_context_.get(), *os_,
      [this](uint64_t page_id, std::string_view address) -> std::optional<NavigationVerdict> {
        for (const auto& host : hosts_) {
          if (host->page_id() == page_id) {
            return host->refuse_top_level(address) ? NavigationVerdict::kRefuse
                                                   : NavigationVerdict::kAllow;
          }
        }
        return std::nullopt;
      });
  return Result<void, ShellError>::ok();
}

void GtkBackend::probe_acceleration() {
  if (compositing_chosen_by_user(environment("WEBKIT_DISABLE_COMPOSITING_MODE"),
                                 environment("WEBKIT_FORCE_COMPOSITING_MODE"))) {
    return;
  }
  GdkDisplay* display = gdk_display_get_default();  // (transfer none)
  std::string x11_display;
  if (GDK_IS_X11_DISPLAY(display)) x11_display = gdk_display_get_name(display);
  // The answer comes while the engine and the document portal start, which the first window
  // waits for anyway; it waits for the answer too, within kAccelerationWaitMs.
  acceleration_settled_ = false;
  acceleration_deadline_ =
      SourceId(g_timeout_add(kAccelerationWaitMs, on_acceleration_deadline, this));
  gl_probe_ = std::make_unique<GlProbe>(
      std::move(x11_display), [this](std::optional<std::string> renderer) {
        acceleration_known(acceleration_policy_for(renderer));
      });
}

void GtkBackend::acceleration_known(AccelerationPolicy policy) {
  acceleration_ = policy;
  acceleration_deadline_.reset();
  acceleration_settled_ = true;
  start_when_ready();
}

void GtkBackend::acceleration_wait_over() {
  acceleration_deadline_.release();
  acceleration_settled_ = true;
  start_when_ready();
}

void GtkBackend::register_custom_scheme(std::string scheme, CustomSchemeHandler handler) {
  assert_ui_thread();
  if (!web_context_) return;  // no engine: this process opens no window
  gtk::register_custom_scheme(
      web_context_.get(), scheme,
      [this](WebKitWebView* view) -> std::shared_ptr<WebViewHandle> {
        WebViewHost* host = host_of(view);
        return host ? host->handle() : nullptr;
      },
      std::move(handler));
}

std::string GtkBackend::custom_scheme_address(std::string_view scheme) const {
  return custom_scheme_address_form(scheme);
}

int GtkBackend::run(std::function<void()> on_ready) {
  if (handed_over_) return 0;
  if (refusal_) {
    refusal_dialog_ = show_start_refusal(*refusal_, product_name_, [this] {
      refusal_dialog_ = nullptr;
      gtk_main_quit();
    });
    gtk_main();
    return 1;
  }
  on_ready_ = std::move(on_ready);
  // The loop is ready when it dispatches its first source; a high-priority idle runs first.
  ready_source_ = SourceId(g_idle_add_full(G_PRIORITY_HIGH, on_loop_ready, this, nullptr));
  gtk_main();
  return 0;
}

void GtkBackend::loop_ready() {
  ready_source_.release();
  loop_running_ = true;
  start_when_ready();
}

void GtkBackend::start_when_ready() {
  if (!loop_running_ || !portal_answered_ || !acceleration_settled_ || !on_ready_) return;
  std::exchange(on_ready_, nullptr)();
  // Spell checking comes on once the first window has started loading: finding and reading the
  // dictionaries takes the UI thread several milliseconds, which the engine's processes spend
  // starting meanwhile instead of waiting for them. A low-priority idle runs well before the page
  // has a field to check.
  spelling_source_ = SourceId(g_idle_add_full(G_PRIORITY_LOW, on_spelling_time, this, nullptr));
}

void GtkBackend::spelling_time() {
  spelling_source_.release();
  enable_spell_checking(web_context_.get());
}

Result<std::shared_ptr<WebViewHandle>, ShellError> GtkBackend::create_window(
    WindowOptions options) {
  assert_ui_thread();
  if (std::any_of(hosts_.begin(), hosts_.end(),
                  [&](const auto& host) { return host->label() == options.label; })) {
    return fail(ShellError{ShellErrorKind::kWindowLabelTaken, options.label});
  }
  std::string state_file = window_state_path(app_id_, options.label);
  auto host = std::make_unique<WebViewHost>(std::move(options), web_context_.get(),
                                            *permission_prompts_, document_portal_,
                                            std::move(state_file),
                                            [this](WebViewHost* gone) { window_destroyed(gone); });
  if (acceleration_) apply_acceleration(host->web_view(), *acceleration_);
  auto handle = host->handle();
  hosts_.push_back(std::move(host));
  hosts_.back()->load_and_show();
  return handle;
}

void GtkBackend::activated() {
  // A later start of the program: the user wants this window, minimised or not; or, while this
  // process only explains why it cannot open one (it still holds the application id), that.
  GtkWindow* window = refusal_dialog_;
  if (!window && !hosts_.empty()) window = hosts_.front()->window();
  if (!window) return;  // not made yet: it is shown when it is
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));  // (transfer none)
  // The window manager takes a request stamped with the X server's current time as a fresh
  // user action, which a start from a launcher is (see present_window).
  guint32 time = GDK_CURRENT_TIME;
  if (surface && GDK_IS_X11_WINDOW(surface)) time = gdk_x11_get_server_time(surface);
  gtk_window_present_with_time(window, time);
}

WebViewHost* GtkBackend::host_of(WebKitWebView* view) const {
  for (const auto& host : hosts_) {
    if (host->web_view() == view) return host.get();
  }
  return nullptr;
}

WebViewHost* GtkBackend::host_holding(WebKitWebView* view) const {
  for (const auto& host : hosts_) {
    if (host->holds(view)) return host.get();
  }
  return nullptr;
}

void GtkBackend::window_destroyed(WebViewHost* host) {
  std::erase_if(hosts_, [&](const auto& owned) { return owned.get() == host; });
  if (hosts_.empty()) gtk_main_quit();
}

}  // namespace vc::shell::gtk

namespace vc::shell {

std::unique_ptr<Backend> create_platform_backend() { return std::make_unique<gtk::GtkBackend>(); }

}  // namespace vc::shell
