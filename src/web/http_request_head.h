// HTTP/1.x request-head parser (request line and header fields, RFC 9112 sections 2 to 5) for the
// loopback OAuth listener, which reads one buffer per connection and parses it once.
//
// Hand-written, because no Debian library fits: the HTTP servers and clients (libmicrohttpd,
// libsoup, libcurl) own the socket and the reading; the stand-alone libhttp-parser (no longer
// maintained upstream) refuses any method outside its fixed list, where the listener must accept
// every token. None of them caps the field count or says exactly whether a buffer holds a
// complete, a cut-short or a malformed head.
//
// Accepted grammar (stricter than RFC 9112 where a browser never needs the leniency):
//   head          = *( CRLF / LF ) request-line *32( field-line ) ( CRLF / LF )
//   request-line  = method SP target SP version line-end
//   method        = token                      ; any token, not only the registered methods
//   target        = 1*( %x21-7E / %x80-FF )    ; bytes; UTF-8 validity is the caller's check
//   version       = "HTTP/1.0" / "HTTP/1.1"
//   field-line    = name ":" OWS value OWS line-end
//   name          = token                      ; no white space before the ":"
//   value         = *( HTAB / SP / %x21-7E / %x80-FF )   ; bytes, OWS trimmed
//   line-end      = CRLF / LF
// Not supported: obsolete line folding (a field line starting with white space is invalid), more
// than one SP between request-line parts, HTTP/0.9 and HTTP/2 request lines.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "src/web/result.h"

namespace vc::web {

// Why a request head is invalid: no bytes appended to the input could make it a valid head.
enum class RequestHeadError {
  kInvalidMethod,         // the request line does not start with a token followed by one SP
  kInvalidTarget,         // the target is empty, or a byte other than SP ends it
  kInvalidVersion,        // the version is not "HTTP/1.0" or "HTTP/1.1"
  kInvalidLineEnd,        // a CR not followed by LF, or anything else where a line must end
  kInvalidHeaderName,     // a field line not made of a token directly followed by ":"
  kInvalidHeaderValue,    // a control character (other than HTAB) or DEL in a field value
  kTooManyHeaderFields,   // a 33rd field line begins
};

// The text of an error, e.g. "invalid HTTP version".
std::string_view request_head_error_text(RequestHeadError error);

enum class HttpVersion { kHttp10, kHttp11 };

// Header fields beyond this number make the head invalid; they are never dropped silently.
inline constexpr size_t kMaxHeaderFields = 32;

struct HeaderField {
  std::string_view name;   // a token, as sent (letter case kept)
  std::string_view value;  // bytes, without leading and trailing SP/HTAB; may be empty
};

// A parsed request head. Every view points into the input given to parse_request_head() and
// stays valid as long as that buffer does.
struct RequestHead {
  // True when the empty line that ends the head was read. False (a partial head) when the input
  // ended first: the input is then a proper prefix of some valid head, and the members below
  // hold what was complete before the end.
  bool complete = false;
  // Complete head: the number of bytes it took, the ending empty line included (a body or a
  // next request would start there). 0 for a partial head.
  size_t length = 0;
  // Set once the SP after the method was read.
  std::optional<std::string_view> method;
  // Set once the SP after the target was read: a target that reached the end of the input may
  // have been cut and is not reported.
  std::optional<std::string_view> target;
  // Set once the request line's line end was read.
  std::optional<HttpVersion> version;
  // The first field_count entries are the fields whose line end was read, in order received.
  std::array<HeaderField, kMaxHeaderFields> field_storage{};
  size_t field_count = 0;

  std::span<const HeaderField> fields() const { return {field_storage.data(), field_count}; }
};

// Parses the start of input as a request head. Returns the head, complete or partial, or the
// first error. Bytes after a complete head are not looked at. No allocation; thread-safe.
//
// NOTE: a caller that reads into a zero-filled buffer and passes the whole buffer gets an error
// for a head cut short by a short read (the zero bytes are invalid), and a partial head only
// when the head runs past the end of a buffer that the read filled completely.
Result<RequestHead, RequestHeadError> parse_request_head(std::string_view input);

}  // namespace vc::web
