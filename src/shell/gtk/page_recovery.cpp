#include "src/shell/gtk/page_recovery.h"

#include <utility>

#include "src/shell/gtk/embedded_icon.h"
#include "src/shell/gtk/failure_pages.h"

namespace vc::shell::gtk {
namespace {

gboolean on_unresponsive_grace_over(gpointer data) noexcept {
  static_cast<PageRecovery*>(data)->unresponsive_grace_over();
  return G_SOURCE_REMOVE;
}

// How long a page that the engine reports as not answering (after about 3 seconds without an
// answer) gets before its process is ended: long enough for a page that is only slow on a busy
// machine to come back.
constexpr guint kUnresponsiveGraceSeconds = 10;

// Only addresses the window loads from the network get our page (and only those are ever put
// behind its button): a failing about:, data: or file: address keeps the engine's handling.
bool is_network_address(const char* uri) {
  const char* scheme = uri ? g_uri_peek_scheme(uri) : nullptr;  // (transfer none), interned
  return scheme && (g_str_equal(scheme, "http") || g_str_equal(scheme, "https"));
}

bool network_available() {
  // (transfer none): the default monitor lives for the process.
  return g_network_monitor_get_network_available(g_network_monitor_get_default());
}

}  // namespace

void RecoveryState::page_requested(std::string address, bool crash) {
  failed_address_ = std::move(address);
  page_requested_ = true;
  if (crash) crash_page_pending_ = true;
}

void RecoveryState::load_started() {
  // Any load after ours has started replaces the failure page.
  if (!std::exchange(page_requested_, false)) {
    failed_address_.reset();
    crash_page_pending_ = false;
  }
}

void RecoveryState::load_committed() {
  if (!page_requested_) crash_page_pending_ = false;
}

PageRecovery::PageRecovery(WebKitWebView* view, std::string fallback_address,
                           std::string product_name)
    : view_(view),
      fallback_address_(std::move(fallback_address)),
      product_name_(std::move(product_name)) {}

const std::string& PageRecovery::icon_uri() {
  if (!icon_uri_) icon_uri_ = product_icon_uri();
  return *icon_uri_;
}

gboolean PageRecovery::load_failed(const char* failing_uri, const GError* error) {
  // Loads the shell or the user stopped, and those refused by policy, show nothing; failures
  // that are not the network's (a plug-in, a download) keep the engine's handling.
  if (!error || !is_network_address(failing_uri)) return FALSE;
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_PLUGIN_ERROR ||
      error->domain == WEBKIT_DOWNLOAD_ERROR) {
    return FALSE;
  }
  const LoadFailure failure = classify_load_error(*error, network_available());
  // The engine's own words, for a report: the page shows the plain-words reason only. The
  // address stays out of the line, since a query may carry a sign-in code.
  g_printerr("vellumcove: a page failed to load: %s (%s %d)\n", error->message,
             g_quark_to_string(error->domain), error->code);
  show(render_load_error_page(failure, failing_uri, product_name_, icon_uri()), failing_uri,
       false);
  return TRUE;  // handled: the engine shows no page of its own
}

gboolean PageRecovery::load_failed_with_tls_errors(const char* failing_uri) {
  // NOTE: no exception is ever made for the certificate (the page offers no way past it);
  // TRUE keeps the engine from reporting the same failure again through "load-failed".
  if (!is_network_address(failing_uri)) return FALSE;
  show(render_load_error_page(LoadFailure::kCertificateNotTrusted, failing_uri, product_name_,
                              icon_uri()),
       failing_uri, false);
  return TRUE;
}

std::string PageRecovery::address_to_recover() const {
  if (state_.failed_address()) return *state_.failed_address();
  const char* uri = webkit_web_view_get_uri(view_);  // (transfer none)
  return is_network_address(uri) ? std::string(uri) : fallback_address_;
}

void PageRecovery::web_process_terminated(WebKitWebProcessTerminationReason reason) {
  const bool stopped_answering = std::exchange(ending_unresponsive_, false);
  // The crash page itself did not come up: showing it again could go round for ever.
  if (!state_.may_show_crash_page()) return;
  PageCrash crash = PageCrash::kCrashed;
  if (stopped_answering) {
    crash = PageCrash::kStoppedAnswering;
  } else if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT) {
    crash = PageCrash::kOutOfMemory;
  }
  std::string address = address_to_recover();
  std::string page = render_crash_page(crash, address, product_name_, icon_uri());
  show(std::move(page), std::move(address), true);
}

void PageRecovery::responsiveness_changed() {
  if (webkit_web_view_get_is_web_process_responsive(view_)) {
    unresponsive_grace_.reset();
    return;
  }
  unresponsive_grace_ =
      SourceId(g_timeout_add_seconds(kUnresponsiveGraceSeconds, on_unresponsive_grace_over, this));
}

void PageRecovery::unresponsive_grace_over() {
  unresponsive_grace_.release();
  if (webkit_web_view_get_is_web_process_responsive(view_)) return;
  // A page that does not answer cannot be shown anything else: end its process (the engine
  // reports that as a termination, which brings up the crash page) so that the window works
  // again.
  ending_unresponsive_ = true;
  webkit_web_view_terminate_web_process(view_);
}

void PageRecovery::show(std::string html, std::string address, bool crash) {
  state_.page_requested(address, crash);
  // The page stands in for the failed address (content URI): the view reports that address,
  // and the back and forward list keeps its entry.
  webkit_web_view_load_alternate_html(view_, html.c_str(), address.c_str(), nullptr);
}

void PageRecovery::load_changed(WebKitLoadEvent event) {
  if (event == WEBKIT_LOAD_STARTED) state_.load_started();
  if (event == WEBKIT_LOAD_COMMITTED) state_.load_committed();
}

void PageRecovery::retry() {
  if (!state_.failed_address()) return;
  const std::string address = *state_.failed_address();
  webkit_web_view_load_uri(view_, address.c_str());
}

std::string product_icon_uri() {
  // (transfer full)
  g_autofree gchar* base64 = g_base64_encode(
      reinterpret_cast<const guchar*>(kVellumcoveSvg.data()), kVellumcoveSvg.size());
  return std::string("data:image/svg+xml;base64,") + base64;
}

}  // namespace vc::shell::gtk
