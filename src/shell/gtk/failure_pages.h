// What the window shows instead of the engine's bare error when its page fails: a load-error page
// (the address could not be loaded) or a crash page (the page's web process ended or stopped
// answering). Both name the product, show its icon, say what happened in plain words, show the
// address and offer one button that loads the address again. Neither page ever offers to go on
// past a certificate error. These functions only classify and render; page_recovery.h shows the
// pages in a web view.
#pragma once

#include <gio/gio.h>

#include <string>
#include <string_view>

namespace vc::shell::gtk {

// Why a load failed, in the words a user understands.
enum class LoadFailure {
  kOffline,                // no network route (network unreachable, no connection)
  kNameNotFound,           // the host name did not resolve
  kRefused,                // nothing accepts connections at the address
  kTimedOut,               // the server did not answer in time
  kCertificateNotTrusted,  // the server's TLS certificate is not trusted for the host
  kSecureConnectionFailed, // the TLS handshake failed for another reason
  kOther,                  // anything else the network reports
};

// The failure a load error stands for. network_available: whether the system reports a network
// (GNetworkMonitor); without one, a name that does not resolve is reported as offline.
LoadFailure classify_load_error(const GError& error, bool network_available);

// Why a page's web process went away.
enum class PageCrash {
  kCrashed,         // the process ended unexpectedly (killed, crashed)
  kOutOfMemory,     // the engine ended it for using too much memory
  kStoppedAnswering // it stopped answering and the shell ended it
};

struct FailurePageText {
  std::string_view heading;
  std::string_view explanation;
};

FailurePageText load_failure_text(LoadFailure failure);
FailurePageText page_crash_text(PageCrash crash);

// The whole page, every value escaped. address: the failing (or crashed) page's address, loaded
// again by the button; the page shows only its host and port (web::display_address_host); the caller passes only http or https addresses. icon_uri: a
// data: URI of the product icon, or empty for none. product_name: e.g. "Vellumcove".
std::string render_load_error_page(LoadFailure failure, std::string_view address,
                                   std::string_view product_name, std::string_view icon_uri);
std::string render_crash_page(PageCrash crash, std::string_view address,
                              std::string_view product_name, std::string_view icon_uri);

}  // namespace vc::shell::gtk
