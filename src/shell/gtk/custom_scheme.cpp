#include "src/shell/gtk/custom_scheme.h"

#include <libsoup/soup.h>

#include "src/shell/gtk/gobject_ref.h"
#include "src/shell/gtk/ui_thread.h"

namespace vc::shell::gtk {
namespace {

struct Registration {
  FindWebView find_view;
  CustomSchemeHandler handler;
};

void delete_registration(gpointer data) noexcept { delete static_cast<Registration*>(data); }

HeaderList request_headers(WebKitURISchemeRequest* request) {
  HeaderList headers;
  // (transfer none), owned by the request; NULL for requests without HTTP headers.
  SoupMessageHeaders* soup_headers = webkit_uri_scheme_request_get_http_headers(request);
  if (!soup_headers) return headers;
  soup_message_headers_foreach(
      soup_headers,
      [](const char* name, const char* value, gpointer out) {
        static_cast<HeaderList*>(out)->emplace_back(name, value);
      },
      &headers);
  return headers;
}

// The whole request body. The engine hands it over as an in-memory stream, so reading it on the
// UI thread does not wait on the network.
Bytes request_body(WebKitURISchemeRequest* request) {
  Bytes body;
  // (transfer full); NULL when the request has no body.
  g_autoptr(GInputStream) stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return body;
  uint8_t chunk[16384];
  for (;;) {
    gssize read = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
    if (read <= 0) break;  // end of the body, or a read error: what arrived is the body
    body.insert(body.end(), chunk, chunk + read);
  }
  return body;
}

void finish(WebKitURISchemeRequest* request, SchemeResponse response) {
  const gsize size = response.body.size();
  // The bytes move into a GBytes that the stream keeps alive as long as the engine reads it.
  auto* owned = new Bytes(std::move(response.body));
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<Bytes*>(data); },
      owned);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) answer =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(answer, response.status, nullptr);
  // (transfer full) into set_http_headers.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  const std::string* content_type = find_header(response.headers, "Content-Type");
  for (const auto& [name, value] : response.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer, headers);
  // The engine takes the response's content type from this call, not from the header list.
  if (content_type) webkit_uri_scheme_response_set_content_type(answer, content_type->c_str());
  webkit_uri_scheme_request_finish_with_response(request, answer);
}

// Owns the engine's request until it is answered. An answer may come from any thread; the
// engine's objects are only touched, and released, on the UI thread.
class PendingRequest {
 public:
  explicit PendingRequest(GObjectRef<WebKitURISchemeRequest> request)
      : request_(std::move(request)) {}
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;
  ~PendingRequest() {
    // Never answered (a dropped call): let go of the request on the UI thread.
    if (request_) post_to_ui([request = std::move(request_)] {});
  }

  void respond(SchemeResponse response) {
    run_on_ui([request = std::exchange(request_, {}), response = std::move(response)]() mutable {
      if (request) finish(request.get(), std::move(response));
    });
  }

 private:
  GObjectRef<WebKitURISchemeRequest> request_;
};

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) noexcept {
  auto* registration = static_cast<Registration*>(data);
  SchemeRequest converted;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  converted.method = method ? method : "GET";
  converted.uri = webkit_uri_scheme_request_get_uri(request);
  converted.headers = request_headers(request);
  converted.body = request_body(request);
  // (transfer none): the view that made the request.
  std::shared_ptr<WebViewHandle> view =
      registration->find_view(webkit_uri_scheme_request_get_web_view(request));
  auto pending = std::make_shared<PendingRequest>(GObjectRef<WebKitURISchemeRequest>::retain(request));
  registration->handler(std::move(view), std::move(converted),
                        [pending](SchemeResponse response) { pending->respond(std::move(response)); });
}

}  // namespace

void register_custom_scheme(WebKitWebContext* context, const std::string& scheme,
                            FindWebView find_view, CustomSchemeHandler handler) {
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), on_scheme_request,
      new Registration{std::move(find_view), std::move(handler)}, delete_registration);
  // (transfer none), owned by the context.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure: an https page may fetch it without a mixed-content block. CORS-enabled: fetch from
  // any page is allowed at all; the answers carry the access-control headers themselves.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

std::string custom_scheme_address_form(std::string_view scheme) {
  return std::string(scheme) + "://localhost";
}

}  // namespace vc::shell::gtk
