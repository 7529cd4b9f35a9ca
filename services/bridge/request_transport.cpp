/*
 * Turns custom-scheme requests into calls and answers into responses. read_scheme_request settles
 * the method, the body size and the web view, then moves the request into parse_call_request,
 * which yields a call or the first RequestError it meets. error_response turns such an error into
 * plain text. Once dispatch has run, answer_response carries the answer, or dropped_call_response
 * stands in when there is none. These paths share one response builder for the access-control
 * headers, and the header names come from shell::bridge_names(), so parsing, error texts and
 * responses agree on them.
 */
#include "services/bridge/request_transport.h"

#include <utility>

#include "services/bridge/header_values.h"
#include "src/shell/bridge_names.h"
#include "src/web/media_type.h"
#include "src/web/percent_encode.h"
#include "src/web/usv_string.h"

namespace vc::services::bridge {
namespace {

constexpr std::string_view kJsonType = "application/json";
constexpr std::string_view kBytesType = "application/octet-stream";
constexpr std::string_view kTextType = "text/plain";
constexpr uint16_t kStatusOk = 200;
constexpr uint16_t kStatusForbidden = 403;
constexpr uint16_t kStatusMethodNotAllowed = 405;
constexpr uint16_t kStatusTooLarge = 413;
constexpr uint16_t kStatusInternalError = 500;

shell::Bytes to_bytes(std::string_view text) { return shell::Bytes(text.begin(), text.end()); }

// The access-control headers every response carries.
shell::SchemeResponse response(uint16_t status, shell::HeaderList headers, shell::Bytes body) {
  // The caller's own headers stay in front and these two are appended. A response built without
  // this helper would lack them, and a page of another origin could not read it.
  headers.emplace_back("access-control-allow-origin", "*");
  headers.emplace_back("access-control-expose-headers", shell::bridge_names().response_header);
  return shell::SchemeResponse{status, std::move(headers), std::move(body)};
}

// The identifier from the request address: its path without the leading "/", percent-decoded,
// ill-formed UTF-8 replaced. The query is not part of the path.
std::string command_identifier(std::string_view uri) {
  // An address that does not parse gives an empty identifier instead of an error, so reading goes
  // on and a later fault may be the one reported.
  auto url = web::parse_url(uri);
  if (!url) return {};
  std::string_view path = url->path;
  if (path.starts_with('/')) path.remove_prefix(1);
  return web::to_usv_string(web::percent_decode(path));
}

// A header that must be present and visible ASCII.
web::Result<std::string, RequestErrorKind> required_header(const shell::HeaderList& headers,
                                                            std::string_view name,
                                                            RequestErrorKind missing,
                                                            RequestErrorKind not_string) {
  // The caller supplies both error kinds, so one check serves the invoke key, Origin and the two
  // ids while each keeps its own text. The value is returned as a copy and does not depend on the
  // header list.
  const std::string* value = shell::find_header(headers, name);
  if (value == nullptr) return web::fail(missing);
  if (!is_visible_ascii(*value)) return web::fail(not_string);
  return *value;
}

web::Result<uint32_t, RequestErrorKind> id_header(const shell::HeaderList& headers,
                                                  std::string_view name, RequestErrorKind missing,
                                                  RequestErrorKind not_string,
                                                  RequestErrorKind not_numeric) {
  auto text = required_header(headers, name, missing, not_string);
  if (!text) return web::fail(text.error());
  // The bound makes the cast below lossless: 4294967295 is the largest id accepted, and 4294967296
  // is reported as not numeric.
  auto number = parse_decimal(*text, UINT32_MAX);
  if (!number) return web::fail(not_numeric);
  return static_cast<uint32_t>(*number);
}

RequestError error(RequestErrorKind kind) { return RequestError{kind, {}}; }

}  // namespace

std::string request_error_text(const RequestError& error) {
  const shell::BridgeNames& names = shell::bridge_names();
  const std::string bridge(shell::kBridgeName);
  // The detail is read for the JSON and content type kinds alone; the other texts are built from
  // constants and the bridge names. With no default label, a compiler can warn when a new kind has
  // no text here.
  switch (error.kind) {
    case RequestErrorKind::kMethodNotAllowed: return "only POST and OPTIONS are allowed";
    case RequestErrorKind::kBodyTooLarge:
      return "request body is larger than " + std::to_string(shell::kMaxSchemeRequestBody) +
             " bytes";
    case RequestErrorKind::kNoWebView: return "failed to acquire webview reference";
    case RequestErrorKind::kUnknownContentType: return "unknown content type";
    case RequestErrorKind::kMissingInvokeKey: return "missing " + names.invoke_key_header + " header";
    case RequestErrorKind::kInvokeKeyNotString:
      return bridge + " invoke key header value must be a string";
    case RequestErrorKind::kMissingOrigin: return "missing Origin header";
    case RequestErrorKind::kOriginNotString: return "Origin header value must be a string";
    case RequestErrorKind::kOriginNotUrl: return "Origin header is not a valid URL";
    case RequestErrorKind::kMissingCallback: return "missing " + names.callback_header + " header";
    case RequestErrorKind::kCallbackNotString:
      return bridge + " callback header value must be a string";
    case RequestErrorKind::kCallbackNotNumeric:
      return bridge + " callback header value must be a numeric string";
    case RequestErrorKind::kMissingError: return "missing " + names.error_header + " header";
    case RequestErrorKind::kErrorNotString: return bridge + " error header value must be a string";
    case RequestErrorKind::kErrorNotNumeric:
      return bridge + " error header value must be a numeric string";
    case RequestErrorKind::kBadJson: return error.detail;
    case RequestErrorKind::kContentTypeNotImplemented:
      return "content type " + error.detail + " is not implemented";
  }
  // Reached when kind holds a value outside the enumerators, which a cast could produce.
  return "invalid request";
}

web::Result<shell::CallRequest, RequestError> parse_call_request(shell::SchemeRequest request,
                                                                 std::string_view label) {
  const shell::BridgeNames& names = shell::bridge_names();
  shell::CallRequest call;
  call.window_label = std::string(label);
  call.webview_label = std::string(label);

  // The command identifier.
  call.command = command_identifier(request.uri);

  // The content type: a value that is not visible ASCII counts as absent, and absent means bytes.
  std::string content_type(kBytesType);
  if (const std::string* value = shell::find_header(request.headers, "Content-Type");
      value != nullptr && is_visible_ascii(*value)) {
    content_type = *value;
  }
  // Only the syntax is judged here. A well-formed but unsupported type such as "text/html" passes
  // and is refused at the body step, after the invoke key, Origin and both ids, so a fault in one
  // of those is reported first.
  const std::optional<web::MediaType> media_type = web::parse_media_type(content_type);
  if (!media_type) return web::fail(error(RequestErrorKind::kUnknownContentType));

  // The invoke key.
  auto key = required_header(request.headers, names.invoke_key_header,
                             RequestErrorKind::kMissingInvokeKey,
                             RequestErrorKind::kInvokeKeyNotString);
  if (!key) return web::fail(error(key.error()));
  call.invoke_key = std::move(key).value();

  // The origin.
  auto origin_text = required_header(request.headers, "Origin", RequestErrorKind::kMissingOrigin,
                                     RequestErrorKind::kOriginNotString);
  if (!origin_text) return web::fail(error(origin_text.error()));
  auto origin = web::parse_url(*origin_text);
  if (!origin) return web::fail(error(RequestErrorKind::kOriginNotUrl));
  call.origin = std::move(origin).value();

  // The callback id, then the error id.
  auto callback = id_header(request.headers, names.callback_header,
                            RequestErrorKind::kMissingCallback,
                            RequestErrorKind::kCallbackNotString,
                            RequestErrorKind::kCallbackNotNumeric);
  if (!callback) return web::fail(error(callback.error()));
  call.callback = *callback;
  // The local is called error_id because a variable named error would hide the helper function
  // that the next statement calls.
  auto error_id = id_header(request.headers, names.error_header, RequestErrorKind::kMissingError,
                            RequestErrorKind::kErrorNotString, RequestErrorKind::kErrorNotNumeric);
  if (!error_id) return web::fail(error(error_id.error()));
  call.error = *error_id;

  // The body, by content type. A type with parameters is not the plain type.
  const bool plain = media_type->parameters.empty();
  if (plain && media_type->essence() == kBytesType) {
    call.body = std::move(request.body);
  } else if (plain && media_type->essence() == kJsonType) {
    // An empty text is not valid JSON, so it is mapped to an object without members. A command
    // that needs an argument then reports the missing key instead of a JSON syntax error.
    if (request.body.empty()) {
      call.body = web::Json::object();
    } else {
      const std::string_view text(reinterpret_cast<const char*>(request.body.data()),
                                  request.body.size());
      auto json = web::parse_json(web::replace_lone_surrogate_escapes(text));
      if (!json) {
        return web::fail(RequestError{RequestErrorKind::kBadJson,
                                      web::json_error_text(json.error())});
      }
      call.body = std::move(json).value();
    }
  } else {
    return web::fail(RequestError{RequestErrorKind::kContentTypeNotImplemented, content_type});
  }

  // Moved last, since the header lookups above read from this list.
  call.headers = std::move(request.headers);
  return call;
}

SchemeOutcome read_scheme_request(shell::SchemeRequest request,
                                  std::optional<std::string_view> view_label) {
  // Answered before the web view is looked at, so a browser's preflight succeeds even when the
  // view is gone. Without the allow-headers value the browser would not send the POST, which
  // carries custom headers. The method comparison is case-sensitive.
  if (request.method == "OPTIONS") {
    return response(kStatusOk, {{"access-control-allow-headers", "*"}}, {});
  }
  if (request.method != "POST") return error_response(error(RequestErrorKind::kMethodNotAllowed));
  if (request.body_too_large) return error_response(error(RequestErrorKind::kBodyTooLarge));
  // This must come before the parse call, which dereferences view_label. The body size is tested
  // earlier, so an oversized body is reported even when the view is gone as well.
  if (!view_label) return error_response(error(RequestErrorKind::kNoWebView));
  auto call = parse_call_request(std::move(request), *view_label);
  if (!call) return error_response(call.error());
  return std::move(call).value();
}

shell::SchemeResponse error_response(const RequestError& error) {
  // The default covers the remaining kinds, among them missing headers and bad JSON, so the page
  // tells those apart by the text and not by the status.
  uint16_t status = kStatusInternalError;
  if (error.kind == RequestErrorKind::kMethodNotAllowed) status = kStatusMethodNotAllowed;
  if (error.kind == RequestErrorKind::kBodyTooLarge) status = kStatusTooLarge;
  // The response-kind header is exposed but not set here, which distinguishes a request that never
  // became a call from a command's failure.
  return response(status, {{"content-type", std::string(kTextType)}},
                  to_bytes(request_error_text(error)));
}

shell::SchemeResponse dropped_call_response() { return response(kStatusForbidden, {}, {}); }

shell::SchemeResponse answer_response(const shell::Answer& answer) {
  const std::string& kind_header = shell::bridge_names().response_header;
  switch (answer.kind()) {
    case shell::Answer::Kind::kJson:
      return response(kStatusOk,
                      {{kind_header, "ok"}, {"content-type", std::string(kJsonType)}},
                      to_bytes(answer.json_text()));
    case shell::Answer::Kind::kBytes:
      return response(kStatusOk,
                      {{kind_header, "ok"}, {"content-type", std::string(kBytesType)}},
                      answer.raw());
    // A failed command still gets status 200, because the transport itself worked; the page learns
    // of the failure from the kind header. Leaving the switch here gives the function a return for
    // any kind.
    case shell::Answer::Kind::kFailure:
      break;
  }
  return response(kStatusOk, {{kind_header, "error"}, {"content-type", std::string(kJsonType)}},
                  to_bytes(answer.json_text()));
}

}  // namespace vc::services::bridge
