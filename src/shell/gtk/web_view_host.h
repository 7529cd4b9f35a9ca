// One native window filled by one web view, and the one place that talks to the engine for it.
//
// The host builds the window's layout once: the window, the box of bars above the view
// (view_bars.h), and a column holding the view with the find bar's strip under it. It connects every
// signal of the window and the view in one block (connect_signals), and each handler hands the
// event, in the order written there, to the objects that keep the window's behaviour:
//
//   | object             | keeps                                            | its events           |
//   |--------------------|--------------------------------------------------|----------------------|
//   | TopLevelNavigation | the navigation record of hops (navigation_hops.h) | policy decisions,    |
//   |                    | and the one external open of each refused hop      | load failed/committed|
//   | UserActivation,    | the user's presses in the page, and the opens of  | keys, buttons; opens |
//   | ExternalOpenLimit  | the browser they allow (user_activation.h)         |                      |
//   | BlankPopups        | the page's blank popups, never shown              | create; the popups'  |
//   |                    |                                                    | policy, loads, close |
//   | WindowEventSource  | the layer's window events and close listener      | window, drags, loads |
//   | PageRecovery       | the failure pages (RecoveryState)                 | load failed, crashes |
//   | LeavePageGuard     | the close request (CloseRequest), its question,   | delete, close, dialog|
//   |                    | and a page's own close (the app's pages only)     |                      |
//   | origin_bar_for     | whether the origin bar shows, what it says        | top-level commits    |
//   | (origin_bar.h)     | (shown in the host's ViewBars)                    |                      |
//   | WebViewKeys        | the browser keys, buttons and wheel               | keys, buttons, wheel |
//   | WindowPrinting     | which print requests show the print dialog        | print; the print key |
//   |                    | (PrintRequests) and the one dialog, non-blocking  | (WebViewKeys)        |
//   | PermissionPrompts  | the session's permission answers (shared)         | requests, notices    |
//   | WindowPlacement    | the window's remembered size and place            | configure, state     |
//   | FolderPicking      | which file input was activated last               | file chooser, script |
//   |                    | (FolderInputState) and the file choosers          | message              |
//   | FileDrops          | the files of the last drop, for the page          | drop, file chooser   |
//   |                    | (FileDropState; file_drops.js)                    |                      |
//   | DownloadOffers     | who offers the window's downloads: the top        | policy decisions,    |
//   |                    | document, frames of other origins, the engine's   | load committed,      |
//   |                    | gestures                                          | download started     |
//   | SaveQuestions      | the one-question rule of the window's downloads   | the downloads' own   |
//   |                    | (shared with them; downloads.h applies it)        | (downloads.h)        |
//   | ViewBars           | the bars above the view, and when one that closes | the bars' own timers |
//   |                    | by itself goes (BarTimeout)                       |                      |
//   | WholeViewRepaint   | that every redraw of the view draws all of it     | realize              |
//
// Where several objects answer one event (a failed load, a close request), the handler asks them
// in turn and the first that takes the event decides; the order is the code's, not the order in
// which handlers were connected.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/shell/gtk/blank_popups.h"
#include "src/shell/gtk/document_portal.h"
#include "src/shell/gtk/download_offers.h"
#include "src/shell/gtk/file_drops.h"
#include "src/shell/gtk/find_bar.h"
#include "src/shell/gtk/folder_picking.h"
#include "src/shell/gtk/gobject_ref.h"
#include "src/shell/gtk/host_messages.h"
#include "src/shell/gtk/leave_page.h"
#include "src/shell/gtk/page_recovery.h"
#include "src/shell/gtk/permission_prompts.h"
#include "src/shell/gtk/save_questions.h"
#include "src/shell/gtk/view_bars.h"
#include "src/shell/gtk/signal_connection.h"
#include "src/shell/gtk/top_level_navigation.h"
#include "src/shell/gtk/web_view_keys.h"
#include "src/shell/gtk/whole_view_repaint.h"
#include "src/shell/gtk/window_events.h"
#include "src/shell/gtk/window_placement.h"
#include "src/shell/gtk/window_printing.h"
#include "src/shell/origin_bar.h"
#include "src/shell/user_activation.h"
#include "src/shell/window.h"

namespace vc::shell::gtk {

class WebViewHost {
 public:
  // Creates the window and the view (not yet shown). context: the engine context shared by every
  // view (profile, network); prompts: the session's permission prompts, which must outlive the
  // host; portal: the session's document portal, if any, which exports picked folders
  // (folder_picking.h); state_file: where the window's size and place are kept between runs
  // (window_placement.h), or empty to open it as options say every time; on_destroyed runs once
  // when the window is destroyed and may delete the host it is given.
  WebViewHost(WindowOptions options, WebKitWebContext* context, PermissionPrompts& prompts,
              std::weak_ptr<DocumentPortal> portal, std::string state_file,
              std::function<void(WebViewHost*)> on_destroyed);
  WebViewHost(const WebViewHost&) = delete;
  WebViewHost& operator=(const WebViewHost&) = delete;
  ~WebViewHost();

  // Starts loading the initial address and shows the window.
  void load_and_show();

  const std::string& label() const { return options_.label; }
  std::shared_ptr<WebViewHandle> handle() const;
  WebKitWebView* web_view() const { return view_.get(); }
  // True for the window's view and for the views of its page's blank popups (blank_popups.h),
  // whose downloads are the window's.
  bool holds(WebKitWebView* view) const;
  // A download of view (one the window holds) has started, and has what it needs of the window.
  void download_started(WebKitWebView* view);
  GtkWindow* window() const { return window_.get(); }
  // The window's save questions (downloads.h), shared with its downloads until they end.
  const std::shared_ptr<SaveQuestions>& save_questions() const { return save_questions_; }
  // The bars above the view; shared, so a download that ends after the window can tell.
  std::weak_ptr<ViewBars> bars() const { return bars_; }
  // Who offers a download the engine started in the view (download_offers.h): its address and
  // its request's Referer (nullopt: none). UI thread.
  DownloadOffer download_offer(std::string_view address, std::optional<std::string_view> referrer,
                               UserActivation::Clock::time_point now) {
    return offers_.offer(address, referrer, now);
  }
  // The window's activation, which a download offered by another origin uses up. UI thread.
  UserActivation& activation() { return activation_; }

  // For the navigation gate: the engine's identifier of the view's page, read afresh for each
  // question (a navigation that moves the page to another web process may change it), and the
  // window's verdict on a top-level request about to leave, applied: true when refused (the
  // browser opened if this is the hop's first refusal and the verdict says so). UI thread only.
  guint64 page_id() const { return webkit_web_view_get_page_id(view_.get()); }
  bool refuse_top_level(std::string_view address) { return navigation_.refuse_top_level(address); }

  // The window's and the view's signals, from the trampolines; UI thread only.
  gboolean decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  // A new-window request that got past the policy decision (only blank ones do): the popup's view,
  // never shown, or null to refuse.
  GtkWidget* create_popup(WebKitNavigationAction* action);
  void new_window_requested(WebKitNavigationAction* action);
  gboolean load_failed(const char* failing_uri, const GError* error);
  void load_changed(WebKitLoadEvent event);
  gboolean close_requested();
  void page_closed();
  gboolean key_pressed_in_window(const GdkEventKey& event);
  gboolean button_pressed(const GdkEventButton& event);
  gboolean drag_dropped(GdkDragContext* context, int x, int y);
  gboolean run_file_chooser(WebKitFileChooserRequest* request);
  void configured();
  void window_state_changed(GdkWindowState state);
  void destroyed();

  // A blank popup's view, with its handlers; its host keeps it until the popup closes.
  struct Popup;
  // The popups' signals, from their trampolines; UI thread only.
  gboolean decide_popup_policy(BlankPopups::Id id, WebKitPolicyDecision* decision,
                               WebKitPolicyDecisionType type);
  gboolean popup_load_failed(BlankPopups::Id id, const GError* error);
  void close_popup_soon(BlankPopups::Id id);
  // from_its_source: called by the source close_popup_soon made.
  void close_popup(BlankPopups::Id id, bool from_its_source = false);
  void blank_popups_expired();

 private:
  // Hands the address a popup was pointed at to the browser, if the new-window policy says so.
  void open_popup_address(BlankPopups::Id id);
  void schedule_popup_expiry();
  void connect_signals();

  // Opens address in the user's browser if the window's bound on opens lets it.
  void open_in_browser(std::string_view address);
  // A new top-level document at address committed: whether it is the app's, and its origin bar.
  void top_document_committed(const std::string& address);

  WindowOptions options_;
  // The user's presses in the page, and what they let the page open.
  UserActivation activation_;
  ExternalOpenLimit open_limit_;
  TopLevelNavigation navigation_{options_,
                                 [this](std::string_view address) { open_in_browser(address); }};
  PermissionPrompts& prompts_;
  DownloadOffers offers_{[&origins = prompts_.app_origins()](std::string_view address) {
    return origins.app_page(address).has_value();
  }};
  std::function<void(WebViewHost*)> on_destroyed_;
  // The refs come before the objects and connections that use them: members die in reverse
  // order, so those go while the instances are still alive.
  GObjectRef<GtkWindow> window_;
  GObjectRef<WebKitWebView> view_;
  // (transfer none): owned by the window; holds the view and the find bar.
  GtkBox* column_ = nullptr;
  std::shared_ptr<ViewBars> bars_;
  // After the view: it uses the view's content manager, so it goes first.
  std::unique_ptr<HostMessageChannel> host_messages_;
  std::unique_ptr<WindowEventSource> events_;
  // Null when the window is not remembered.
  std::unique_ptr<WindowPlacement> placement_;
  std::unique_ptr<FindBar> find_bar_;
  std::unique_ptr<WholeViewRepaint> repaint_;
  std::unique_ptr<PageRecovery> recovery_;
  // Before the keys, whose print key it serves.
  std::unique_ptr<WindowPrinting> printing_;
  std::unique_ptr<WebViewKeys> keys_;
  std::unique_ptr<LeavePageGuard> leave_page_;
  std::unique_ptr<FolderPicking> folder_picking_;
  std::unique_ptr<FileDrops> file_drops_;
  // A download's dialog may answer after the window is gone, so its downloads share them.
  std::shared_ptr<SaveQuestions> save_questions_ = std::make_shared<SaveQuestions>();
  // The page's blank popups: what becomes of each, their views, and the timer that closes the ones
  // left blank.
  BlankPopups popups_;
  std::map<BlankPopups::Id, std::unique_ptr<Popup>> popup_views_;
  SourceId popup_expiry_;
  // Every signal handler of the window, the view and the desktop's settings; last, so they are
  // disconnected first.
  std::vector<SignalConnection> connections_;
  // Whether the top-level document is one of the app's own pages (WindowOptions::is_own_page),
  // and the origin bar shown for it.
  bool top_document_own_ = false;
  OriginBar origin_bar_;
  // Top-level documents committed so far; shared with the handles.
  std::shared_ptr<std::atomic<uint64_t>> documents_ = std::make_shared<std::atomic<uint64_t>>(0);
  std::shared_ptr<WebViewHandle> handle_;
};

}  // namespace vc::shell::gtk
