#include "src/shell/gtk/custom_scheme.h"

#include <libsoup/soup.h>

#include <cstdlib>
#include <optional>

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

// The declared length of the body, when the request has a Content-Length header that parses.
std::optional<unsigned long long> declared_length(const HeaderList& headers) {
  const std::string* value = find_header(headers, "Content-Length");
  if (!value || value->empty() || value->find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::strtoull(value->c_str(), nullptr, 10);  // saturates at ULLONG_MAX
}

// The request body, up to kMaxSchemeRequestBody bytes. The engine hands it over as an in-memory
// stream, so reading it on the UI thread does not wait on the network. A body that is declared
// or found to be larger is not kept: converted.body_too_large is set instead.
void read_request_body(WebKitURISchemeRequest* request, SchemeRequest& converted) {
  if (auto length = declared_length(converted.headers); length && *length > kMaxSchemeRequestBody) {
    converted.body_too_large = true;
    return;
  }
  // (transfer full); NULL when the request has no body.
  g_autoptr(GInputStream) stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return;
  Bytes& body = converted.body;
  uint8_t chunk[16384];
  for (;;) {
    gssize read = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
    if (read <= 0) break;  // end of the body, or a read error: what arrived is the body
    if (body.size() + static_cast<size_t>(read) > kMaxSchemeRequestBody) {
      converted.body_too_large = true;
      Bytes().swap(body);
      return;
    }
    body.insert(body.end(), chunk, chunk + read);
  }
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
    // Never answered: finish the request with an error on the UI thread, so the engine lets go
    // of it (and of its body) instead of keeping it until the page leaves.
    if (request_) {
      post_to_ui([request = std::move(request_)] {
        g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED,
                                                      "the request was not answered");
        webkit_uri_scheme_request_finish_error(request.get(), error);
      });
    }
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
  read_request_body(request, converted);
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
