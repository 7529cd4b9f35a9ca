// One native window filled by one web view: creates both from a WindowOptions, connects every
// engine signal in one place, and turns engine callbacks into the layer's callbacks.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "src/shell/gtk/document_portal.h"
#include "src/shell/gtk/find_bar.h"
#include "src/shell/gtk/folder_picking.h"
#include "src/shell/gtk/gobject_ref.h"
#include "src/shell/gtk/host_messages.h"
#include "src/shell/gtk/leave_page.h"
#include "src/shell/gtk/page_recovery.h"
#include "src/shell/gtk/save_questions.h"
#include "src/shell/gtk/signal_connection.h"
#include "src/shell/gtk/top_level_navigation.h"
#include "src/shell/gtk/web_view_keys.h"
#include "src/shell/gtk/window_events.h"
#include "src/shell/gtk/window_placement.h"
#include "src/shell/window.h"

namespace vc::shell::gtk {

class WebViewHost {
 public:
  // Creates the window and the view (not yet shown). context: the engine context shared by every
  // view (profile, network); state_file: where the window's size and place are kept between runs
  // (window_placement.h), or empty to open it as options say every time; on_destroyed runs once
  // when the window is destroyed and may delete the host it is given.
  WebViewHost(WindowOptions options, WebKitWebContext* context, std::string state_file,
              std::function<void(WebViewHost*)> on_destroyed);
  WebViewHost(const WebViewHost&) = delete;
  WebViewHost& operator=(const WebViewHost&) = delete;

  // Starts loading the initial address and shows the window.
  void load_and_show();

  const std::string& label() const { return options_.label; }
  std::shared_ptr<WebViewHandle> handle() const;
  WebKitWebView* web_view() const { return view_.get(); }
  GtkWindow* window() const { return window_.get(); }
  // The window's save questions (downloads.h), shared with its downloads until they end.
  const std::shared_ptr<SaveQuestions>& save_questions() const { return save_questions_; }

  // Folder inputs of the view pick folders (folder_picking.h), exported through portal; before
  // load_and_show. UI thread.
  void pick_folders(std::weak_ptr<DocumentPortal> portal);

  // For the navigation gate: the engine's identifier of the view's page, read afresh for each
  // question (a navigation that moves the page to another web process may change it), and the
  // window's verdict on a top-level address, applied: true when refused (the browser opened if the
  // verdict says so). UI thread only.
  guint64 page_id() const { return webkit_web_view_get_page_id(view_.get()); }
  bool refuse_top_level(std::string_view address) { return navigation_.refuse_top_level(address); }

  // Engine-facing entry points for the trampolines; UI thread only.
  gboolean decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void refuse_new_window(WebKitNavigationAction* action);
  gboolean load_failed(const char* failing_uri, const GError* error);
  void load_committed() { navigation_.committed(view_.get()); }
  void configured();
  void window_state_changed(GdkWindowState state);
  void destroyed();

 private:
  void connect_signals();

  WindowOptions options_;
  TopLevelNavigation navigation_{options_};
  std::function<void(WebViewHost*)> on_destroyed_;
  // The refs come before the connections: members die in reverse order, so the handlers are
  // disconnected while the instances are still alive.
  GObjectRef<GtkWindow> window_;
  GObjectRef<WebKitWebView> view_;
  // After the view: it uses the view's content manager, so it goes first.
  std::unique_ptr<HostMessageChannel> host_messages_;
  SignalConnection decide_policy_;
  SignalConnection create_;
  SignalConnection load_failed_;
  SignalConnection load_changed_;
  SignalConnection destroy_;
  SignalConnection configure_;
  SignalConnection window_state_;
  std::unique_ptr<WindowEventSource> events_;
  // Null when the window is not remembered.
  std::unique_ptr<WindowPlacement> placement_;
  // The desktop web view's own behaviour: the find bar (which holds the view in the window), the
  // failure pages, the keys, and the leave-page question. Connected after the handlers above,
  // whose verdicts on failed loads and close requests come first.
  std::unique_ptr<FindBar> find_bar_;
  std::unique_ptr<PageRecovery> recovery_;
  std::unique_ptr<WebViewKeys> keys_;
  std::unique_ptr<LeavePageGuard> leave_page_;
  std::unique_ptr<FolderPicking> folder_picking_;
  // A download's dialog may answer after the window is gone, so its downloads share them.
  std::shared_ptr<SaveQuestions> save_questions_ = std::make_shared<SaveQuestions>();
  // Top-level documents committed so far; shared with the handles.
  std::shared_ptr<std::atomic<uint64_t>> documents_ = std::make_shared<std::atomic<uint64_t>>(0);
  std::shared_ptr<WebViewHandle> handle_;
};

}  // namespace vc::shell::gtk
