#include "src/shell/gtk/web_view_host.h"

#include <algorithm>

#include "src/shell/gtk/origin_bar_widget.h"
#include "src/shell/gtk/script_batch.h"
#include "src/shell/gtk/ui_thread.h"
#include "src/shell/gtk/view_bars.h"
#include "src/shell/gtk/window_events.h"
#include "src/shell/gtk/window_icon.h"

namespace vc::shell::gtk {
namespace {

WebViewHost* host(gpointer data) { return static_cast<WebViewHost*>(data); }

// The view's signals.

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) noexcept {
  return host(data)->decide_policy(decision, type);
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) noexcept {
  return host(data)->create_popup(action);  // NULL refuses the new view
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char* failing_uri, GError* error,
                        gpointer data) noexcept {
  return host(data)->load_failed(failing_uri, error);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) noexcept {
  host(data)->load_changed(event);
}

// The handlers below go straight to the one object that keeps what they change.

gboolean on_load_failed_with_tls_errors(WebKitWebView*, char* failing_uri, GTlsCertificate*,
                                        GTlsCertificateFlags, gpointer recovery) noexcept {
  return static_cast<PageRecovery*>(recovery)->load_failed_with_tls_errors(failing_uri);
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer recovery) noexcept {
  static_cast<PageRecovery*>(recovery)->web_process_terminated(reason);
}

void on_responsive(GObject*, GParamSpec*, gpointer recovery) noexcept {
  static_cast<PageRecovery*>(recovery)->responsiveness_changed();
}

void on_close(WebKitWebView*, gpointer data) noexcept { host(data)->page_closed(); }

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer guard) noexcept {
  return static_cast<LeavePageGuard*>(guard)->script_dialog(dialog);
}

gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer printing) noexcept {
  return static_cast<WindowPrinting*>(printing)->page_requested(operation);
}

gboolean on_key_not_used_by_page(GtkWidget*, GdkEventKey* event, gpointer keys) noexcept {
  return static_cast<WebViewKeys*>(keys)->key_not_used_by_page(*event);
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) noexcept {
  return host(data)->button_pressed(*event);
}

gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer keys) noexcept {
  return static_cast<WebViewKeys*>(keys)->scrolled(*event);
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                               gpointer prompts) noexcept {
  return static_cast<PermissionPrompts*>(prompts)->permission_request(view, request);
}

gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification,
                              gpointer prompts) noexcept {
  return static_cast<PermissionPrompts*>(prompts)->show_notification(view, notification);
}

gboolean on_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request,
                             gpointer data) noexcept {
  return host(data)->run_file_chooser(request);
}

// Drag handlers only watch: FALSE lets the web view's own drop handling run as well.
gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint,
                        gpointer events) noexcept {
  static_cast<WindowEventSource*>(events)->drag_motion(context, x, y);
  return FALSE;
}

void on_drag_data_received(GtkWidget*, GdkDragContext* context, gint, gint,
                           GtkSelectionData* selection, guint, guint, gpointer events) noexcept {
  static_cast<WindowEventSource*>(events)->drag_data_received(context, selection);
}

void on_drag_leave(GtkWidget*, GdkDragContext* context, guint, gpointer events) noexcept {
  static_cast<WindowEventSource*>(events)->drag_left(context);
}

gboolean on_drag_drop(GtkWidget*, GdkDragContext* context, gint x, gint y, guint,
                      gpointer data) noexcept {
  return host(data)->drag_dropped(context, x, y);
}

// The window's signals.

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) noexcept {
  return host(data)->close_requested();
}

gboolean on_window_key_press(GtkWidget*, GdkEventKey* event, gpointer data) noexcept {
  return host(data)->key_pressed_in_window(*event);
}

gboolean on_configure(GtkWidget*, GdkEvent*, gpointer data) noexcept {
  host(data)->configured();
  return FALSE;  // let GTK handle it too
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) noexcept {
  host(data)->window_state_changed(event->new_window_state);
  return FALSE;
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer events) noexcept {
  static_cast<WindowEventSource*>(events)->focus_changed(true);
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer events) noexcept {
  static_cast<WindowEventSource*>(events)->focus_changed(false);
  return FALSE;
}

void on_scale(GObject*, GParamSpec*, gpointer events) noexcept {
  static_cast<WindowEventSource*>(events)->scale_changed();
}

void on_realize(GtkWidget*, gpointer repaint) noexcept {
  static_cast<WholeViewRepaint*>(repaint)->realized();
}

void on_destroy(GtkWidget*, gpointer data) noexcept { host(data)->destroyed(); }

// The desktop's settings.

void on_theme_setting(GObject*, GParamSpec*, gpointer events) noexcept {
  static_cast<WindowEventSource*>(events)->theme_setting_changed();
}

// A blank popup's signals: its host and which popup.
struct PopupSignal {
  WebViewHost* host;
  BlankPopups::Id id;
};

PopupSignal& popup(gpointer data) { return *static_cast<PopupSignal*>(data); }

gboolean on_popup_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                WebKitPolicyDecisionType type, gpointer data) noexcept {
  return popup(data).host->decide_popup_policy(popup(data).id, decision, type);
}

gboolean on_popup_load_failed(WebKitWebView*, WebKitLoadEvent, char*, GError* error,
                              gpointer data) noexcept {
  return popup(data).host->popup_load_failed(popup(data).id, error);
}

void on_popup_close(WebKitWebView*, gpointer data) noexcept {
  popup(data).host->close_popup_soon(popup(data).id);
}

GtkWidget* on_popup_create(WebKitWebView*, WebKitNavigationAction*, gpointer) noexcept {
  return nullptr;  // a popup opens no popups of its own
}

gboolean on_popup_close_time(gpointer data) noexcept {
  popup(data).host->close_popup(popup(data).id, /*from_its_source=*/true);
  return G_SOURCE_REMOVE;
}

gboolean on_popup_expiry(gpointer data) noexcept {
  host(data)->blank_popups_expired();
  return G_SOURCE_REMOVE;
}

// True when the engine would save the response rather than show it: the server says it is an
// attachment, or the engine cannot show its type.
bool saves_instead(WebKitResponsePolicyDecision* decision) {
  if (!webkit_response_policy_decision_is_mime_type_supported(decision)) return true;
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);  // none
  SoupMessageHeaders* headers =
      response ? webkit_uri_response_get_http_headers(response) : nullptr;  // (transfer none)
  const char* disposition =
      headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  return disposition && g_ascii_strncasecmp(disposition, "attachment", 10) == 0;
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
                         PermissionPrompts& prompts, std::weak_ptr<DocumentPortal> portal,
                         std::string state_file, std::function<void(WebViewHost*)> on_destroyed)
    : options_(std::move(options)), prompts_(prompts), on_destroyed_(std::move(on_destroyed)) {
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

  // The window's layout, built once: the bars (view_bars.h) above a column that holds the view
  // and, once it is first opened, the find bar's strip under it.
  column_ = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_box_pack_start(column_, GTK_WIDGET(view_.get()), TRUE, TRUE, 0);
  bars_ = std::make_shared<ViewBars>(GTK_WIDGET(column_));
  gtk_container_add(GTK_CONTAINER(window_.get()), bars_->box());

  events_ = std::make_unique<WindowEventSource>(window_.get(), view_.get(), options_, documents_);
  find_bar_ = std::make_unique<FindBar>(column_, view_.get());
  repaint_ = std::make_unique<WholeViewRepaint>(window_.get(), view_.get());
  recovery_ = std::make_unique<PageRecovery>(
      view_.get(), options_.url, g_get_application_name() ? g_get_application_name() : "");
  printing_ = std::make_unique<WindowPrinting>(window_.get(), view_.get(), activation_,
                                               options_.label);
  keys_ = std::make_unique<WebViewKeys>(view_.get(), *find_bar_, *recovery_,
                                        [this] { printing_->user_requested(); });
  leave_page_ = std::make_unique<LeavePageGuard>(
      window_.get(), view_.get(), [this] { return events_->delete_requested() != FALSE; });
  prompts_.attach(view_.get());
  folder_picking_ = std::make_unique<FolderPicking>(view_.get(), std::move(portal));
  file_drops_ = std::make_unique<FileDrops>(view_.get());
  connect_signals();
}

void WebViewHost::connect_signals() {
  auto connect = [this](gpointer instance, const char* signal, auto handler, gpointer data,
                        SignalConnection::Order order = SignalConnection::kBefore) {
    connections_.emplace_back(instance, signal, G_CALLBACK(handler), data, order);
  };
  WebKitWebView* view = view_.get();
  GtkWindow* window = window_.get();

  // The view.
  connect(view, "decide-policy", on_decide_policy, this);
  connect(view, "create", on_create, this);
  connect(view, "load-changed", on_load_changed, this);
  connect(view, "load-failed", on_load_failed, this);
  connect(view, "load-failed-with-tls-errors", on_load_failed_with_tls_errors, recovery_.get());
  connect(view, "web-process-terminated", on_web_process_terminated, recovery_.get());
  connect(view, "notify::is-web-process-responsive", on_responsive, recovery_.get());
  connect(view, "close", on_close, this);
  connect(view, "script-dialog", on_script_dialog, leave_page_.get());
  // Handled here, always: the engine's own print dialog would hold the window (print_dialog.h).
  connect(view, "print", on_print, printing_.get());
  // After the view's own handler: the engine sends each key to the page and stops it there, and
  // hands it back (through gtk_main_do_event) only when the page left it unused; then the view's
  // handler lets it through and this one runs. (Keys for the view before the page sees them come
  // through the window, below.)
  connect(view, "key-press-event", on_key_not_used_by_page, keys_.get(), SignalConnection::kAfter);
  // Before the view's handlers: the page gets no say over these (as in a browser).
  connect(view, "button-press-event", on_button_press, this);
  connect(view, "scroll-event", on_scroll, keys_.get());
  connect(view, "permission-request", on_permission_request, &prompts_);
  connect(view, "show-notification", on_show_notification, &prompts_);
  connect(view, "run-file-chooser", on_run_file_chooser, this);
  // The web view is a drop target of its own; these watch the drags it receives.
  connect(view, "drag-motion", on_drag_motion, events_.get());
  connect(view, "drag-data-received", on_drag_data_received, events_.get());
  connect(view, "drag-leave", on_drag_leave, events_.get());
  connect(view, "drag-drop", on_drag_drop, this);

  // The window.
  connect(window, "delete-event", on_delete, this);
  // Before the window's own handler, which hands the key to the focused widget.
  connect(window, "key-press-event", on_window_key_press, this);
  connect(window, "configure-event", on_configure, this);
  connect(window, "window-state-event", on_window_state, this);
  connect(window, "focus-in-event", on_focus_in, events_.get());
  connect(window, "focus-out-event", on_focus_out, events_.get());
  connect(window, "notify::scale-factor", on_scale, events_.get());
  // After the window's own handler, which makes its GdkWindow.
  connect(window, "realize", on_realize, repaint_.get(), SignalConnection::kAfter);
  connect(window, "destroy", on_destroy, this);

  // The desktop's settings. (transfer none): they live as long as the display.
  GtkSettings* settings = gtk_settings_get_default();
  connect(settings, "notify::gtk-application-prefer-dark-theme", on_theme_setting, events_.get());
  connect(settings, "notify::gtk-theme-name", on_theme_setting, events_.get());
}

void WebViewHost::load_and_show() {
  // Loading first lets the engine start its processes while the window is being mapped.
  webkit_web_view_load_uri(view_.get(), options_.url.c_str());
  gtk_widget_show_all(GTK_WIDGET(window_.get()));
}

std::shared_ptr<WebViewHandle> WebViewHost::handle() const { return handle_; }

gboolean WebViewHost::decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      // Any frame's: the download it may become is judged by its gesture (download_offers.h).
      // (transfer none), owned by the decision.
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      offers_.navigation_action(action_uri(action),
                                webkit_navigation_action_is_user_gesture(action),
                                UserActivation::Clock::now());
      // Judged here, before the engine leaves the page (top_level_navigation.h).
      return navigation_.decide_action(view_.get(), decision);
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      // (transfer none), owned by the decision.
      WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
      const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
      // Frames and subresources are not the policy's business: the engine's default applies. A
      // frame's document tells the downloads which origins the page holds.
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) {
        offers_.frame_document(uri ? uri : "");
        return FALSE;
      }
      if (navigation_.refuse_top_level(uri ? uri : "")) {
        // The provisional load ends with "interrupted by policy change", for which the engine
        // shows no error page: the window stays on the page it had.
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      offers_.top_document_response();
      return FALSE;  // allowed: the engine decides (show, or download what it cannot show)
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      // (transfer none), owned by the decision.
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      // A blank popup goes on to "create", which makes its view; every other request is refused
      // here (ignoring means "create" is not emitted for it).
      if (BlankPopups::is_blank(action_uri(action))) {
        webkit_policy_decision_use(decision);
      } else {
        new_window_requested(action);
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    default: return FALSE;
  }
}

gboolean WebViewHost::load_failed(const char* failing_uri, const GError* error) {
  // A top-level navigation that fails before any response (no server, TLS or DNS failure) never
  // reached the response decision: judged now, a refused address still goes to the browser (once
  // for its hop) and the window keeps its page instead of showing an error page. Loads that were
  // refused or cancelled have been dealt with already, and the engine shows nothing for them.
  const bool shows_page = failing_uri &&
      !g_error_matches(error, WEBKIT_POLICY_ERROR,
                       WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) &&
      !g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
  if (navigation_.refuse_failed_load(failing_uri ? failing_uri : "", shows_page)) return TRUE;
  // Otherwise the shell's failure page where it has one; FALSE: the engine's own handling.
  return recovery_->load_failed(failing_uri, error);
}

void WebViewHost::load_changed(WebKitLoadEvent event) {
  // The committed document's own address, read before anything below starts another load.
  // (transfer none), owned by the view.
  const char* uri = event == WEBKIT_LOAD_COMMITTED ? webkit_web_view_get_uri(view_.get()) : nullptr;
  const std::string committed = uri ? uri : "";
  // The navigation record first: a refused document that committed is left before anything
  // counts it as the window's.
  if (event == WEBKIT_LOAD_STARTED) offers_.top_load_started();
  if (event == WEBKIT_LOAD_COMMITTED) {
    navigation_.committed(view_.get());
    offers_.top_document_committed(committed);
  }
  events_->load_changed(event);
  recovery_->load_changed(event);
  if (event == WEBKIT_LOAD_COMMITTED) top_document_committed(committed);
}

void WebViewHost::top_document_committed(const std::string& address) {
  // A same-document navigation commits nothing, and keeps the origin with the document.
  top_document_own_ = options_.is_own_page && options_.is_own_page(address);
  OriginBar bar = origin_bar_for(address, top_document_own_);
  if (bar.kind == OriginBar::Kind::kKept || bar == origin_bar_) return;
  origin_bar_ = bar;
  if (bar.kind == OriginBar::Kind::kHidden) {
    bars_->remove(ViewBar::kOrigin);
    return;
  }
  const char* product = g_get_application_name();  // (transfer none)
  bars_->show(ViewBar::kOrigin,
              make_origin_bar(bar, product ? product : "", [view = WeakObjectRef(view_.get()),
                                                            app = options_.url] {
                // The window's app page, afresh: a navigation like any other, which the policy
                // allows.
                if (auto alive = view.lock<WebKitWebView>()) {
                  webkit_web_view_load_uri(alive.get(), app.c_str());
                }
              }));
}

gboolean WebViewHost::close_requested() {
  // TRUE keeps the window. The layer's close listener may keep it open; otherwise the page has its
  // say (its beforeunload handlers and the user's answer to its question).
  if (events_->delete_requested()) return TRUE;
  return leave_page_->close_requested();
}

void WebViewHost::page_closed() {
  // The page's own window.close(), or its answer to a close request; the request's rules tell
  // which.
  // NOTE: the close is judged by the document that committed last, and it is that document's:
  // the engine sends a page's close while its document is still the view's (a document that has
  // been left sends none), over the same channel as, and so before, the next document's commit.
  leave_page_->page_closed(top_document_own_);
}

gboolean WebViewHost::key_pressed_in_window(const GdkEventKey& event) {
  // Only keys headed for the view: the find bar's field keeps its own.
  if (gtk_window_get_focus(window_.get()) != GTK_WIDGET(view_.get())) return FALSE;
  // Escape and a modifier alone do not count as the user acting in the page, as in browsers.
  if (!event.is_modifier && event.keyval != GDK_KEY_Escape) {
    activation_.activated(UserActivation::Clock::now());
  }
  return keys_->key_before_page(event);
}

gboolean WebViewHost::button_pressed(const GdkEventButton& event) {
  activation_.activated(UserActivation::Clock::now());
  return keys_->button_pressed(event);
}

void WebViewHost::open_in_browser(std::string_view address) {
  switch (open_limit_.open_requested(activation_, UserActivation::Clock::now())) {
    case ExternalOpenLimit::Verdict::kAdmit: options_.open_externally(address); return;
    case ExternalOpenLimit::Verdict::kDropAndSay:
      // The address stays out of the line: a query may carry a sign-in code.
      g_printerr("vellumcove: a page of window \"%s\" asked to open the browser again without the "
                 "user's action; dropped, and so is the rest of this burst\n",
                 options_.label.c_str());
      return;
    case ExternalOpenLimit::Verdict::kDrop: return;
  }
}

struct WebViewHost::Popup {
  PopupSignal signal;
  GObjectRef<WebKitWebView> view;
  std::vector<SignalConnection> connections;
  SourceId closing;  // the popup's close, on its way from a handler of its own view

  ~Popup() {
    closing.reset();
    connections.clear();
    // Destroying the view closes the page's window object (its `closed` turns true).
    gtk_widget_destroy(GTK_WIDGET(view.get()));
  }
};

WebViewHost::~WebViewHost() = default;

bool WebViewHost::holds(WebKitWebView* view) const {
  if (view == view_.get()) return true;
  return std::any_of(popup_views_.begin(), popup_views_.end(),
                     [&](const auto& entry) { return entry.second->view.get() == view; });
}

GtkWidget* WebViewHost::create_popup(WebKitNavigationAction* action) {
  if (!BlankPopups::is_blank(action_uri(action))) {
    new_window_requested(action);
    return nullptr;
  }
  const BlankPopups::Id id = popups_.open(BlankPopups::Clock::now());
  if (id == 0) return nullptr;  // the window holds as many as it takes
  auto shown = std::make_unique<Popup>();
  shown->signal = {this, id};
  // The engine requires a view related to this one (same web process, settings and scripts); it
  // is never put into a window. Sinking the floating reference makes it ours.
  shown->view = GObjectRef<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(
      g_object_ref_sink(webkit_web_view_new_with_related_view(view_.get()))));
  WebKitWebView* popup_view = shown->view.get();
  gpointer data = &shown->signal;
  shown->connections.emplace_back(popup_view, "decide-policy",
                                  G_CALLBACK(on_popup_decide_policy), data);
  shown->connections.emplace_back(popup_view, "load-failed", G_CALLBACK(on_popup_load_failed),
                                  data);
  shown->connections.emplace_back(popup_view, "close", G_CALLBACK(on_popup_close), data);
  shown->connections.emplace_back(popup_view, "create", G_CALLBACK(on_popup_create), data);
  popup_views_.emplace(id, std::move(shown));
  schedule_popup_expiry();
  return GTK_WIDGET(popup_view);
}

gboolean WebViewHost::decide_popup_policy(BlankPopups::Id id, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      // (transfer none), owned by the decision.
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      if (popups_.navigation(id, action_uri(action)) == BlankPopups::Step::kLoad) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
        close_popup_soon(id);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
      switch (popups_.answered(id, saves_instead(response), BlankPopups::Clock::now())) {
        case BlankPopups::Outcome::kDownload:
          // A download of the window's, with its save question. The popup's view goes once the
          // download has started (download_started): a download whose view is gone before that
          // has no window to ask in.
          webkit_policy_decision_download(decision);
          schedule_popup_expiry();
          return TRUE;
        case BlankPopups::Outcome::kOpenInBrowserAndClose:
          webkit_policy_decision_ignore(decision);
          open_popup_address(id);
          close_popup_soon(id);
          return TRUE;
        case BlankPopups::Outcome::kNone: return FALSE;
      }
      return FALSE;
    }
    default:
      webkit_policy_decision_ignore(decision);
      return TRUE;
  }
}

gboolean WebViewHost::popup_load_failed(BlankPopups::Id id, const GError* error) {
  // What the popup's own policy refused ends as "interrupted by policy change" or cancelled.
  const bool refused_here =
      g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
  if (!refused_here && popups_.failed(id, BlankPopups::Clock::now()) ==
                           BlankPopups::Outcome::kOpenInBrowserAndClose) {
    open_popup_address(id);
    close_popup_soon(id);
  }
  return TRUE;  // a popup shows no error page: nobody sees it
}

void WebViewHost::download_started(WebKitWebView* view) {
  for (const auto& [id, shown] : popup_views_) {
    if (shown->view.get() == view && popups_.downloads(id)) close_popup_soon(id);
  }
}

void WebViewHost::open_popup_address(BlankPopups::Id id) {
  const std::string& address = popups_.address(id);
  if (options_.decide_new_window(address) == NavigationVerdict::kRefuseAndOpenExternally) {
    open_in_browser(address);
  }
}

void WebViewHost::close_popup_soon(BlankPopups::Id id) {
  auto shown = popup_views_.find(id);
  if (shown == popup_views_.end() || shown->second->closing.active()) return;
  // Not from within a handler of the popup's own view, which is destroyed with it.
  shown->second->closing =
      SourceId(g_idle_add(on_popup_close_time, &shown->second->signal));
}

void WebViewHost::close_popup(BlankPopups::Id id, bool from_its_source) {
  auto shown = popup_views_.find(id);
  if (shown == popup_views_.end()) return;
  if (from_its_source) shown->second->closing.release();
  popups_.closed(id);
  popup_views_.erase(shown);
  schedule_popup_expiry();
}

void WebViewHost::blank_popups_expired() {
  popup_expiry_.release();
  for (BlankPopups::Id id : popups_.expired(BlankPopups::Clock::now())) close_popup(id);
  schedule_popup_expiry();
}

void WebViewHost::schedule_popup_expiry() {
  popup_expiry_.reset();
  const auto next = popups_.next_expiry();
  if (!next) return;
  popup_expiry_ = timeout_at(*next, on_popup_expiry, this);
}

void WebViewHost::new_window_requested(WebKitNavigationAction* action) {
  // The caller refuses the request (it ignores the decision, or makes no view for "create"); the
  // policy says whether its address goes to the browser.
  const char* address = action_uri(action);
  if (options_.decide_new_window(address) == NavigationVerdict::kRefuseAndOpenExternally) {
    open_in_browser(address);
  }
}

gboolean WebViewHost::run_file_chooser(WebKitFileChooserRequest* request) {
  // The request of the shell's own input for dropped files first: it is no page's. Then the
  // page's file inputs, folder or files.
  if (file_drops_->run_file_chooser(request)) return TRUE;
  return folder_picking_->run_file_chooser(request);
}

gboolean WebViewHost::drag_dropped(GdkDragContext* context, int x, int y) {
  // The layer's drop event first; then the page's files (file_drops.h), announced before the view's
  // own handler hands the drop to the page.
  file_drops_->dropped(events_->drag_dropped(context, x, y));
  return FALSE;  // the view's own drop handling runs as well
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
  // Drop every handler now: the host may be deleted by on_destroyed_. The popups go with the
  // window.
  connections_.clear();
  popup_expiry_.reset();
  popup_views_.clear();
  // Written once, as the window closes; never while it is resized.
  if (placement_) placement_->save();
  events_->window_destroyed();
  leave_page_.reset();
  keys_.reset();
  // Its dialog goes now, if it has not gone with the window already.
  printing_.reset();
  recovery_.reset();
  auto on_destroyed = std::move(on_destroyed_);
  on_destroyed(this);  // may delete this
}

}  // namespace vc::shell::gtk
