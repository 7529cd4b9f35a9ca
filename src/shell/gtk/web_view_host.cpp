#include "src/shell/gtk/web_view_host.h"

#include "src/shell/gtk/ui_thread.h"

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
  GtkWebViewHandle(std::string label, WeakObjectRef view)
      : label_(std::move(label)), view_(std::move(view)) {}

  const std::string& label() const override { return label_; }

  void evaluate_script(std::string script, std::string source_uri) override {
    post_to_ui([view = view_, script = std::move(script), source_uri = std::move(source_uri)] {
      auto web_view = view.lock<WebKitWebView>();
      if (!web_view) return;
      webkit_web_view_evaluate_javascript(web_view.get(), script.data(),
                                          static_cast<gssize>(script.size()), nullptr,
                                          source_uri.c_str(), nullptr, nullptr, nullptr);
    });
  }

 private:
  std::string label_;
  WeakObjectRef view_;
};

}  // namespace

WebViewHost::WebViewHost(WindowOptions options, WebKitWebContext* context,
                         std::function<void(WebViewHost*)> on_destroyed)
    : options_(std::move(options)), on_destroyed_(std::move(on_destroyed)) {
  // (transfer full)
  g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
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

  // (transfer none): GTK keeps toplevel windows alive itself until they are destroyed.
  window_ = GObjectRef<GtkWindow>::retain(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
  // The title is set once and never follows the page's title: nothing listens to notify::title.
  gtk_window_set_title(window_.get(), options_.title.c_str());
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
  gtk_container_add(GTK_CONTAINER(window_.get()), GTK_WIDGET(view_.get()));
  connect_signals();
}

void WebViewHost::connect_signals() {
  decide_policy_ =
      SignalConnection(view_.get(), "decide-policy", G_CALLBACK(on_decide_policy), this);
  create_ = SignalConnection(view_.get(), "create", G_CALLBACK(on_create), this);
  destroy_ = SignalConnection(window_.get(), "destroy", G_CALLBACK(on_destroy), this);
}

void WebViewHost::load_and_show() {
  // Loading first lets the engine start its processes while the window is being mapped.
  webkit_web_view_load_uri(view_.get(), options_.url.c_str());
  gtk_widget_show_all(GTK_WIDGET(window_.get()));
}

std::shared_ptr<WebViewHandle> WebViewHost::handle() const {
  return std::make_shared<GtkWebViewHandle>(options_.label, WeakObjectRef(view_.get()));
}

gboolean WebViewHost::decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      // (transfer none), owned by the decision.
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      if (options_.decide_navigation(action_uri(action)) == NavigationVerdict::kRefuse) {
        webkit_policy_decision_ignore(decision);
      } else {
        webkit_policy_decision_use(decision);
      }
      return TRUE;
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

void WebViewHost::refuse_new_window(WebKitNavigationAction* action) {
  // NOTE: the requested features are only readable from a new view's window properties, and no
  // view is ever made, so the callback gets the defaults; the new-window policy ignores them.
  // The only response is "deny".
  [[maybe_unused]] NewWindowResponse response = options_.decide_new_window(action_uri(action), {});
}

void WebViewHost::destroyed() {
  // Drop our handlers now: the host may be deleted by on_destroyed_.
  decide_policy_.disconnect();
  create_.disconnect();
  destroy_.disconnect();
  auto on_destroyed = std::move(on_destroyed_);
  on_destroyed(this);  // may delete this
}

}  // namespace vc::shell::gtk
