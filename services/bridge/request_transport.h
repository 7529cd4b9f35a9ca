// The request transport, native side: turns a page's request to the "ipc" custom scheme into a
// call request for dispatch, or into the response to send at once (OPTIONS, a wrong method, a
// request that does not parse), and turns a command's answer into the scheme response.
//
// A POST is read in a fixed order and the first fault is the answer: the web view, the command
// identifier (the path, percent-decoded, invalid UTF-8 replaced), the content type, the invoke
// key, Origin, the callback id, the error id, the body. Every response, whatever its status,
// carries "access-control-allow-origin: *" and exposes the response-kind header, so the page can
// read it across origins.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "src/shell/ipc.h"
#include "src/web/result.h"

namespace vc::services::bridge {

enum class RequestErrorKind {
  kMethodNotAllowed,           // neither POST nor OPTIONS (status 405)
  kBodyTooLarge,               // the body exceeds shell::kMaxSchemeRequestBody (status 413)
  kNoWebView,                  // the web view that owns the handler is gone
  kUnknownContentType,         // Content-Type does not parse as a media type
  kMissingInvokeKey,           // no invoke-key header
  kInvokeKeyNotString,         // invoke-key header value not visible ASCII
  kMissingOrigin,              // no Origin header
  kOriginNotString,            // Origin value not visible ASCII
  kOriginNotUrl,               // Origin value not an absolute URL
  kMissingCallback,            // no callback-id header
  kCallbackNotString,          // callback-id value not visible ASCII
  kCallbackNotNumeric,         // callback-id value not a decimal unsigned 32-bit number
  kMissingError,               // no error-id header
  kErrorNotString,             // error-id value not visible ASCII
  kErrorNotNumeric,            // error-id value not a decimal unsigned 32-bit number
  kBadJson,                    // a JSON body that does not parse (detail: the reader's text)
  kContentTypeNotImplemented,  // any other media type (detail: the type as received)
};

struct RequestError {
  RequestErrorKind kind;
  std::string detail;  // the JSON reader's text or the content type, for the two kinds above
};

// The text the page receives, e.g. "missing Cove-Error header".
std::string request_error_text(const RequestError& error);

// Reads a POST into a call request for the web view labelled label (window and web view share
// the label). The checks of the web view and of the method are the caller's. Pure; any thread.
web::Result<shell::CallRequest, RequestError> parse_call_request(shell::SchemeRequest request,
                                                                 std::string_view label);

// Either the call to hand to dispatch or the response to send without one.
using SchemeOutcome = std::variant<shell::CallRequest, shell::SchemeResponse>;

// The whole reading of one request: OPTIONS and other methods answered at once, then (for a POST)
// the body bound, the web view check (view_label is nullopt when the view is gone) and
// parse_call_request. Pure.
SchemeOutcome read_scheme_request(shell::SchemeRequest request,
                                  std::optional<std::string_view> view_label);

// The response to a failed request: its status, "text/plain" and the error text.
shell::SchemeResponse error_response(const RequestError& error);

// The response to a call that dispatch dropped without an answer (an invoke key that does not
// match): status 403 and nothing else a page could read, so the engine can finish the request
// and free it while the call stays unanswered.
shell::SchemeResponse dropped_call_response();

// The response carrying a command's answer: status 200, the response-kind header "ok" or
// "error", the content type of the body, the body (JSON text, the bytes, or the failure's JSON).
shell::SchemeResponse answer_response(const shell::Answer& answer);

}  // namespace vc::services::bridge
