// Recovery from a page that failed, for one web view: when a top-level load fails or the page's
// web process ends or stops answering, the view shows the shell's own page (failure_pages.h) in
// place of the engine's bare error or an empty grey view, and the page's button, Enter and F5
// load the address again.
//
// The page is loaded with webkit_web_view_load_alternate_html under the failing address, so the
// back and forward list stays the page's own; it carries no script, and every value in it is
// escaped. The shell never retries by itself: the user does. A crash loop cannot spin: when the
// web process ends again before the crash page has been committed, the view stays as it is
// (F5 still loads the address). A page that stops answering gets a grace period before its
// process is ended and the crash page shown.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "src/shell/gtk/gobject_ref.h"
#include "src/shell/gtk/signal_connection.h"

namespace vc::shell::gtk {

// Which failure page a view is on, kept from the engine's load events without touching the
// view, so that the rules can be tested alone. A failure page stays "shown" from the moment it is
// asked for until any other load starts; a crash page is "pending" until it has been committed.
class RecoveryState {
 public:
  // Our page for address was asked for; crash: it is the crash page.
  void page_requested(std::string address, bool crash);
  // The engine started a load (ours, or any other) / committed one.
  void load_started();
  void load_committed();

  // The address the failure page stands for, while one is shown or loading.
  const std::optional<std::string>& failed_address() const { return failed_address_; }
  // False while a crash page has not come up yet: its process ending again must not bring up
  // another one, or a page that kills its process at once would go round for ever.
  bool may_show_crash_page() const { return !crash_page_pending_; }

 private:
  std::optional<std::string> failed_address_;
  bool page_requested_ = false;  // ours was asked for and has not started loading yet
  bool crash_page_pending_ = false;
};

class PageRecovery {
 public:
  // view must outlive the recovery, which must be destroyed before it. fallback_address: what to
  // load when the view has no http(s) address of its own (the app URL).
  PageRecovery(WebKitWebView* view, std::string fallback_address, std::string product_name);
  PageRecovery(const PageRecovery&) = delete;
  PageRecovery& operator=(const PageRecovery&) = delete;

  // The address a failure page stands for, while one is shown (or loading).
  const std::optional<std::string>& failed_address() const { return state_.failed_address(); }
  // Loads the failed address again; does nothing when no failure page is shown.
  void retry();

  // The view's events, from its host; UI thread only. load_failed and load_failed_with_tls_errors
  // return TRUE when the failure page is shown (the engine then shows none).
  gboolean load_failed(const char* failing_uri, const GError* error);
  gboolean load_failed_with_tls_errors(const char* failing_uri);
  void web_process_terminated(WebKitWebProcessTerminationReason reason);
  void responsiveness_changed();
  void unresponsive_grace_over();
  void load_changed(WebKitLoadEvent event);

 private:
  void show(std::string html, std::string address, bool crash);
  std::string address_to_recover() const;

  WebKitWebView* view_;  // (transfer none): owned by the host
  std::string fallback_address_;
  std::string product_name_;
  // The icon as a data: URI, made when the first failure page needs it.
  const std::string& icon_uri();
  std::optional<std::string> icon_uri_;
  RecoveryState state_;
  // The shell is ending a process that stopped answering.
  bool ending_unresponsive_ = false;
  // Runs while the page is reported as not answering; ends its process when it is over.
  SourceId unresponsive_grace_;
};

// The product icon's drawing (icons/vellumcove.svg) as a "data:image/svg+xml;base64,..." URI:
// a vector image is sharp at every window scale, where the window's 32 px raster is drawn
// blurry at 2x. Any thread.
std::string product_icon_uri();

}  // namespace vc::shell::gtk
