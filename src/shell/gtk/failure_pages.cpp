/*
 * Turns a failed page load or an ended page into a complete HTML page to show in its place. For a
 * load, classify_load_error first reduces the GError to a LoadFailure, which
 * render_load_error_page then pairs with its wording; a crash arrives as a PageCrash and goes
 * straight to render_crash_page. Both end in render_failure_page, which fills one shared template.
 * The functions keep no state between calls.
 */
#include "src/shell/gtk/failure_pages.h"

#include "src/shell/gtk/embedded_pages.h"
#include "src/shell/os_services.h"
#include "src/shell/page_template.h"
#include "src/web/host_display.h"

namespace vc::shell::gtk {
namespace {

// The label and hint are views, so their text must outlive the rendering; both callers pass string
// literals.
struct PageParts {
  FailurePageText text;
  std::string_view button_label;
  std::string_view hint;
};

// The address goes in twice: whole as retry_address, so that a retry keeps path and query, and cut
// down by display_address_host as the visible address. The heading also serves as the page title.
std::string render_failure_page(const PageParts& parts, std::string_view address,
                                std::string_view product_name, std::string_view icon_uri) {
  auto page = render_html(
      kFailurePageHtml,
      {{"page_title", std::string(parts.text.heading)},
       {"icon", std::string(icon_uri)},
       {"product_name", std::string(product_name)},
       {"heading", std::string(parts.text.heading)},
       {"explanation", std::string(parts.text.explanation)},
       // The host only: the rest of the address is its author's text, and a page can fail an
       // address on purpose to have it shown under the product's name.
       {"address", web::display_address_host(address)},
       {"retry_address", std::string(address)},
       {"button_label", std::string(parts.button_label)},
       {"hint", std::string(parts.hint)}});
  // The template and these values are both fixed in the build: a mismatch is a build defect.
  if (!page) fatal(template_error_text(page.error()));
  // Reading the value relies on fatal not returning when the template was not filled.
  return std::move(page).value();
}

}  // namespace

// The domain is tested before the code, because GError codes are only distinct within their
// domain. network_available settles just the unclear cases: a refusal with it false is still
// kRefused, while an error of a domain not tested here becomes kOffline.
LoadFailure classify_load_error(const GError& error, bool network_available) {
  // The resolver's code is not looked at: without a network a failed lookup says nothing about the
  // name.
  if (error.domain == G_RESOLVER_ERROR) {
    return network_available ? LoadFailure::kNameNotFound : LoadFailure::kOffline;
  }
  if (error.domain == G_TLS_ERROR) {
    return error.code == G_TLS_ERROR_BAD_CERTIFICATE ? LoadFailure::kCertificateNotTrusted
                                                     : LoadFailure::kSecureConnectionFailed;
  }
  if (error.domain == G_IO_ERROR) {
    switch (error.code) {
      case G_IO_ERROR_CONNECTION_REFUSED: return LoadFailure::kRefused;
      case G_IO_ERROR_TIMED_OUT: return LoadFailure::kTimedOut;
      // These count as offline even when network_available is true.
      case G_IO_ERROR_NETWORK_UNREACHABLE:
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_NOT_CONNECTED: return LoadFailure::kOffline;
      case G_IO_ERROR_HOST_NOT_FOUND: return network_available ? LoadFailure::kNameNotFound
                                                               : LoadFailure::kOffline;
      // Other I/O codes share the last return with the domains not tested above.
      default: break;
    }
  }
  return network_available ? LoadFailure::kOther : LoadFailure::kOffline;
}

// The switch has no default, so a compiler that checks enum switches can point out a new
// LoadFailure without wording.
FailurePageText load_failure_text(LoadFailure failure) {
  switch (failure) {
    case LoadFailure::kOffline:
      return {"You are offline",
              "This computer is not connected to a network. Check the connection, then try "
              "again."};
    case LoadFailure::kNameNotFound:
      return {"Server not found",
              "The server's name could not be found. Check the network connection, then try "
              "again."};
    case LoadFailure::kRefused:
      return {"Connection refused",
              "The server refused the connection. It may be down or restarting; try again in a "
              "moment."};
    case LoadFailure::kTimedOut:
      return {"The server is not answering",
              "The server took too long to answer. Try again in a moment."};
    case LoadFailure::kCertificateNotTrusted:
      return {"This connection is not secure",
              "The server's certificate is not trusted, so the page was not loaded. Someone "
              "may be trying to intercept the connection, or the network (for example a hotel "
              "or office sign-in page) is getting in the way."};
    case LoadFailure::kSecureConnectionFailed:
      return {"A secure connection could not be made",
              "The connection to the server could not be secured, so the page was not loaded."};
    case LoadFailure::kOther:
      return {"The page could not be loaded",
              "Something went wrong while loading the page. Try again in a moment."};
  }
  // Reached only by a value no case names; the page then has a heading and an empty explanation.
  return {"The page could not be loaded", ""};
}

FailurePageText page_crash_text(PageCrash crash) {
  switch (crash) {
    case PageCrash::kCrashed:
      return {"The page stopped working",
              "The part of the app that shows this page ended unexpectedly. Reload to carry "
              "on; text you had not saved may be lost."};
    case PageCrash::kOutOfMemory:
      return {"The page ran out of memory",
              "The page used more memory than it is allowed and was closed. Reload to carry "
              "on; text you had not saved may be lost."};
    case PageCrash::kStoppedAnswering:
      return {"The page stopped responding",
              "The page did not answer for a while, so it was closed. Reload to carry on; text "
              "you had not saved may be lost."};
  }
  return {"The page stopped working", ""};
}

std::string render_load_error_page(LoadFailure failure, std::string_view address,
                                   std::string_view product_name, std::string_view icon_uri) {
  return render_failure_page(
      {load_failure_text(failure), "Retry", "Press Enter or F5 to try again."}, address,
      product_name, icon_uri);
}

// The button says Reload, not Retry, to match the explanations in page_crash_text, which tell the
// user to reload; change them together.
std::string render_crash_page(PageCrash crash, std::string_view address,
                              std::string_view product_name, std::string_view icon_uri) {
  return render_failure_page({page_crash_text(crash), "Reload", "Press Enter or F5 to reload."},
                             address, product_name, icon_uri);
}

}  // namespace vc::shell::gtk
