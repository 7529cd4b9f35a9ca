#include "src/shell/gtk/web_view_host.h"

#include "src/shell/gtk/script_batch.h"
#include "src/shell/gtk/ui_thread.h"
#include "src/shell/gtk/view_bars.h"
#include "src/shell/gtk/window_events.h"
#include "src/shell/gtk/window_icon.h"

namespace vc::shell::gtk {
namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer host) noexcept {
  return static_cast<WebViewHost*>(host)->decide_policy(decision, type);
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer host) noexcept {
  static_cast<WebViewHost*>(host)->refuse_new_window(action);
  return nullptr;  // NULL refuses the new view
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char* failing_uri, GError* error,
                        gpointer host) noexcept {
  return static_cast<WebViewHost*>(host)->load_failed(failing_uri, error);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer host) noexcept {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<WebViewHost*>(host)->load_committed();
}

gboolean on_configure(GtkWidget*, GdkEvent*, gpointer host) noexcept {
  static_cast<WebViewHost*>(host)->configured();
  return FALSE;  // let GTK handle it too
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer host) noexcept {
  static_cast<WebViewHost*>(host)->window_state_changed(event->new_window_state);
  return FALSE;
}

void on_destroy(GtkWidget*, gpointer host) noexcept {
  static_cast<WebViewHost*>(host)->destroyed();
}

// The address a navigation action is heading for. The strings are (transfer none), owned by the
// action, which lives for the duration of the callback.
const char* action_uri(WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);  // (transfer none)
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

class GtkWebViewHandle : public WebViewHandle {
 public:
  GtkWebViewHandle(std::string label, WeakObjectRef view,
                   std::shared_ptr<const std::atomic<uint64_t>> documents)
      : label_(std::move(label)),
        view_(std::move(view)),
        documents_(std::move(documents)),
        scripts_(view_) {}

  uint64_t document_serial() const override { return documents_->load(); }

  const std::string& label() const override { return label_; }

  void request_focus() override {
    post_to_ui([view = view_] {
      auto web_view = view.lock<WebKitWebView>();
      if (!web_view) return;
      GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(web_view.get()));  // (transfer none)
      if (GTK_IS_WINDOW(toplevel)) present_window(GTK_WINDOW(toplevel));
    });
  }

  void evaluate_script(std::string script, std::string source_uri) override {
    scripts_.add(std::move(script), std::move(source_uri));
  }

 private:
  std::string label_;
  WeakObjectRef view_;
  std::shared_ptr<const std::atomic<uint64_t>> documents_;
  ScriptBatch scripts_;  // every evaluation asked for in one main-loop turn, as one
};

}  // namespace

WebViewHost::WebViewHost(WindowOptions options, WebKitWebContext* context,
                         std::string state_file, std::function<void(WebViewHost*)> on_destroyed)
    : options_(std::move(options)), on_destroyed_(std::move(on_destroyed)) {
  // (transfer full)
  g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
  // The page's `ipc` object comes first: the bridge's scripts expect it.
  if (options_.on_host_message) {
    host_messages_ = std::make_unique<HostMessageChannel>(
        content, [this](std::string text, std::string sender, HostReply reply) {
          options_.on_host_message(handle(), std::move(text), std::move(sender), std::move(reply));
        });
  }
  for (const DocumentScript& script : options_.document_scripts) {
    // (transfer full); the manager keeps its own reference.
    g_autoptr(WebKitUserScript) user_script =
        webkit_user_script_new(script.source.c_str(),
                               script.top_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                                     : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
  }

  // g_object_new of a GInitiallyUnowned gives a floating reference; sinking it makes it ours.
  view_ = GObjectRef<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr))));
  // One handle for the life of the view: every call and message of its page hands it on.
  handle_ =
      std::make_shared<GtkWebViewHandle>(options_.label, WeakObjectRef(view_.get()), documents_);

  // (transfer none): GTK keeps toplevel windows alive itself until they are destroyed.
  window_ = GObjectRef<GtkWindow>::retain(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
  // The title is set once and never follows the page's title: nothing listens to notify::title.
  gtk_window_set_title(window_.get(), options_.title.c_str());
  // gtk_window_set_icon takes its own reference to the pixbuf.
  if (options_.icon) gtk_window_set_icon(window_.get(), pixbuf_from_icon(*options_.icon).get());
  // The default size of a window without client-side decorations is its content area, which the
  // web view fills, so this is the inner size in logical pixels.
  gtk_window_set_default_size(window_.get(), static_cast<gint>(options_.inner_size.width),
                              static_cast<gint>(options_.inner_size.height));
  if (options_.min_inner_size) {
    // Geometry hints reach the window manager (WM_NORMAL_HINTS on X11), so the minimum holds for
    // interactive resizing too; no maximum is set.
    GdkGeometry geometry{};
    geometry.min_width = static_cast<gint>(options_.min_inner_size->width);
    geometry.min_height = static_cast<gint>(options_.min_inner_size->height);
    gtk_window_set_geometry_hints(window_.get(), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  // The size, place and maximized state of the last run, where there was one, over the defaults.
  if (!state_file.empty()) {
    placement_ = std::make_unique<WindowPlacement>(window_.get(), std::move(state_file), options_);
  }
  // The window's layout, built once: the bars (view_bars.h) above the find bar's overlay, which
  // holds the view.
  find_bar_ = std::make_unique<FindBar>(view_.get());
  gtk_container_add(GTK_CONTAINER(window_.get()), view_bars_box(find_bar_->content()));
  connect_signals();
}

void WebViewHost::connect_signals() {
  decide_policy_ =
      SignalConnection(view_.get(), "decide-policy", G_CALLBACK(on_decide_policy), this);
  create_ = SignalConnection(view_.get(), "create", G_CALLBACK(on_create), this);
  load_failed_ = SignalConnection(view_.get(), "load-failed", G_CALLBACK(on_load_failed), this);
  load_changed_ =
      SignalConnection(view_.get(), "load-changed", G_CALLBACK(on_load_changed), this);
  destroy_ = SignalConnection(window_.get(), "destroy", G_CALLBACK(on_destroy), this);
  configure_ = SignalConnection(window_.get(), "configure-event", G_CALLBACK(on_configure), this);
  window_state_ =
      SignalConnection(window_.get(), "window-state-event", G_CALLBACK(on_window_state), this);
  events_ = std::make_unique<WindowEventSource>(window_.get(), view_.get(), options_, documents_);
  recovery_ = std::make_unique<PageRecovery>(
      view_.get(), options_.url, g_get_application_name() ? g_get_application_name() : "");
  recovery_->connect_signals();
  keys_ = std::make_unique<WebViewKeys>(window_.get(), view_.get(), *find_bar_, *recovery_);
  leave_page_ = std::make_unique<LeavePageGuard>(window_.get(), view_.get());
}

void WebViewHost::load_and_show() {
  // Loading first lets the engine start its processes while the window is being mapped.
  webkit_web_view_load_uri(view_.get(), options_.url.c_str());
  gtk_widget_show_all(GTK_WIDGET(window_.get()));
}

std::shared_ptr<WebViewHandle> WebViewHost::handle() const { return handle_; }

gboolean WebViewHost::decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      // Judged here, before the engine leaves the page (top_level_navigation.h).
      return navigation_.decide_action(view_.get(), decision);
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      // Frames and subresources are not the policy's business: the engine's default applies.
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
      // (transfer none), owned by the decision.
      WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
      const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
      if (navigation_.refuse_top_level(uri ? uri : "")) {
        // The provisional load ends with "interrupted by policy change", for which the engine
        // shows no error page: the window stays on the page it had.
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;  // allowed: the engine decides (show, or download what it cannot show)
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      // (transfer none), owned by the decision.
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      refuse_new_window(action);
      // Ignoring here means "create" is not emitted for this request.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    default: return FALSE;
  }
}

gboolean WebViewHost::load_failed(const char* failing_uri, const GError* error) {
  // A top-level navigation that fails before any response (no server, TLS or DNS failure) never
  // reached the response decision: judge it now, so a refused address still goes to the browser
  // and the window keeps its page instead of showing the engine's error page. Loads that were
  // refused or cancelled have been dealt with already, and the engine shows nothing for them.
  if (g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      !failing_uri) {
    return FALSE;
  }
  // TRUE: handled, no error page; FALSE: the engine's own error page, as for any failed load.
  return navigation_.refuse_top_level(failing_uri);
}

void WebViewHost::refuse_new_window(WebKitNavigationAction* action) {
  // The caller refuses the request (it ignores the decision, or makes no view for "create"); the
  // window is only told of it.
  options_.new_window_refused(action_uri(action));
}

void WebViewHost::configured() {
  // The layer's resize and move events first, then what the placement keeps of them.
  events_->configured();
  if (placement_) placement_->configured();
}

void WebViewHost::window_state_changed(GdkWindowState state) {
  if (placement_) placement_->state_changed(state);
}

void WebViewHost::destroyed() {
  // Drop our handlers now: the host may be deleted by on_destroyed_.
  decide_policy_.disconnect();
  create_.disconnect();
  load_failed_.disconnect();
  destroy_.disconnect();
  configure_.disconnect();
  window_state_.disconnect();
  // Written once, as the window closes; never while it is resized.
  if (placement_) placement_->save();
  events_->window_destroyed();
  leave_page_.reset();
  keys_.reset();
  recovery_.reset();
  auto on_destroyed = std::move(on_destroyed_);
  on_destroyed(this);  // may delete this
}

}  // namespace vc::shell::gtk
