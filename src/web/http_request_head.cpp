/*
 * Reads an HTTP/1.x request head in one forward pass over the caller's buffer. Small readers share
 * one position by reference and answer done, out of input or invalid. parse_request_head() calls
 * them in grammar order, returning the head as filled so far when input runs out and the error for
 * the failing part when it is invalid. No state survives a call, so parsing a longer buffer starts
 * again from its first byte.
 */
#include "src/web/http_request_head.h"

namespace vc::web {
namespace {

// https://www.rfc-editor.org/rfc/rfc9110#name-tokens : tchar.
bool is_token_byte(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+': case '-':
    case '.': case '^': case '_': case '`': case '|': case '~':
      return true;
    default:
      return false;
  }
}

// Visible ASCII and every byte from 0x80: what a target may hold.
bool is_target_byte(char c) {
  // Where char is signed, bytes from 0x80 are negative and would fail both range tests without
  // this cast.
  const auto byte = static_cast<unsigned char>(c);
  return (byte > 0x20 && byte < 0x7F) || byte >= 0x80;
}

bool is_white_space(char c) { return c == ' ' || c == '\t'; }

bool is_value_byte(char c) { return is_white_space(c) || is_target_byte(c); }

// After kNeedMore or kInvalid the position may already have moved, so callers return at once
// instead of trying another reader.
enum class Step { kDone, kNeedMore, kInvalid };

// Reads the token at pos up to the byte stop, which must follow it directly. On kDone, token is
// set and pos is past stop.
Step read_token_until(std::string_view input, size_t& pos, char stop, std::string_view& token) {
  const size_t start = pos;
  while (pos < input.size() && is_token_byte(input[pos])) ++pos;
  // Tested before input[pos] is read, and before emptiness: a cut-off "GE" or no bytes at all is
  // kNeedMore, while " /" is kInvalid.
  if (pos == input.size()) return Step::kNeedMore;
  if (pos == start || input[pos] != stop) return Step::kInvalid;
  token = input.substr(start, pos - start);
  ++pos;
  return Step::kDone;
}

// Reads a CR LF or a bare LF at pos.
Step read_line_end(std::string_view input, size_t& pos) {
  if (pos == input.size()) return Step::kNeedMore;
  if (input[pos] == '\n') {
    ++pos;
    return Step::kDone;
  }
  if (input[pos] != '\r') return Step::kInvalid;
  // A CR in the last byte may still be followed by LF, so it is not yet an error.
  if (pos + 1 == input.size()) return Step::kNeedMore;
  if (input[pos + 1] != '\n') return Step::kInvalid;
  pos += 2;
  return Step::kDone;
}

// Reads "HTTP/1.0" or "HTTP/1.1" at pos byte by byte, so that a cut-off prefix is kNeedMore
// and the first wrong byte is kInvalid.
Step read_version(std::string_view input, size_t& pos, HttpVersion& version) {
  constexpr std::string_view kPrefix = "HTTP/1.";
  // Runs one step past the prefix to check the minor digit: "HTTP/1" runs out at i = 6, "HTTP/1.2"
  // fails at i = 7.
  for (size_t i = 0; i <= kPrefix.size(); ++i) {
    if (pos + i == input.size()) return Step::kNeedMore;
    const char c = input[pos + i];
    if (i < kPrefix.size() ? c != kPrefix[i] : (c != '0' && c != '1')) return Step::kInvalid;
  }
  version = input[pos + kPrefix.size()] == '0' ? HttpVersion::kHttp10 : HttpVersion::kHttp11;
  pos += kPrefix.size() + 1;
  return Step::kDone;
}

}  // namespace

std::string_view request_head_error_text(RequestHeadError error) {
  switch (error) {
    case RequestHeadError::kInvalidMethod:
      return "invalid request method";
    case RequestHeadError::kInvalidTarget:
      return "invalid request target";
    case RequestHeadError::kInvalidVersion:
      return "invalid HTTP version";
    case RequestHeadError::kInvalidLineEnd:
      return "invalid line end";
    case RequestHeadError::kInvalidHeaderName:
      return "invalid header field name";
    case RequestHeadError::kInvalidHeaderValue:
      return "invalid header field value";
    case RequestHeadError::kTooManyHeaderFields:
      return "too many header fields";
  }
  return "invalid request head";
}

Result<RequestHead, RequestHeadError> parse_request_head(std::string_view input) {
  RequestHead head;
  size_t pos = 0;

  // Empty lines before the request line are skipped (RFC 9112 section 2.2).
  while (pos < input.size() && (input[pos] == '\r' || input[pos] == '\n')) {
    const Step step = read_line_end(input, pos);
    if (step == Step::kNeedMore) return head;
    if (step == Step::kInvalid) return fail(RequestHeadError::kInvalidLineEnd);
  }

  // Request line: method SP target SP version line-end.
  std::string_view method;
  switch (read_token_until(input, pos, ' ', method)) {
    case Step::kNeedMore: return head;
    case Step::kInvalid: return fail(RequestHeadError::kInvalidMethod);
    case Step::kDone: head.method = method; break;
  }

  const size_t target_start = pos;
  while (pos < input.size() && is_target_byte(input[pos])) ++pos;
  // "GET /cal" ends here with the method set and no target.
  if (pos == input.size()) return head;
  if (pos == target_start || input[pos] != ' ') return fail(RequestHeadError::kInvalidTarget);
  head.target = input.substr(target_start, pos - target_start);
  ++pos;

  HttpVersion version{};
  switch (read_version(input, pos, version)) {
    case Step::kNeedMore: return head;
    case Step::kInvalid: return fail(RequestHeadError::kInvalidVersion);
    case Step::kDone: break;
  }
  switch (read_line_end(input, pos)) {
    case Step::kNeedMore: return head;
    case Step::kInvalid: return fail(RequestHeadError::kInvalidLineEnd);
    // Stored only now, so "HTTP/1.1" without its line end leaves the version unset.
    case Step::kDone: head.version = version; break;
  }

  // Field lines until the empty line.
  while (true) {
    if (pos == input.size()) return head;
    if (input[pos] == '\r' || input[pos] == '\n') {
      switch (read_line_end(input, pos)) {
        case Step::kNeedMore: return head;
        case Step::kInvalid: return fail(RequestHeadError::kInvalidLineEnd);
        case Step::kDone: break;
      }
      head.complete = true;
      // Counts skipped leading empty lines too; "GET / HTTP/1.1\r\n\r\n" gives 18.
      head.length = pos;
      return head;
    }
    // Comes after the empty-line test, so exactly 32 fields may still end properly, and before the
    // store below, which would otherwise write past the array.
    if (head.field_count == kMaxHeaderFields) return fail(RequestHeadError::kTooManyHeaderFields);

    HeaderField field;
    // White space is no token byte, so both "Host : x" and a folded line fail here as an invalid
    // name.
    switch (read_token_until(input, pos, ':', field.name)) {
      case Step::kNeedMore: return head;
      case Step::kInvalid: return fail(RequestHeadError::kInvalidHeaderName);
      case Step::kDone: break;
    }
    while (pos < input.size() && is_white_space(input[pos])) ++pos;
    const size_t value_start = pos;
    while (pos < input.size() && is_value_byte(input[pos])) ++pos;
    // Only the outer white space goes: "A: b c \r\n" yields "b c".
    size_t value_end = pos;
    while (value_end > value_start && is_white_space(input[value_end - 1])) --value_end;
    field.value = input.substr(value_start, value_end - value_start);
    // End of input passes this test on purpose; read_line_end() then reports it as kNeedMore.
    if (pos < input.size() && input[pos] != '\r' && input[pos] != '\n') {
      return fail(RequestHeadError::kInvalidHeaderValue);
    }
    switch (read_line_end(input, pos)) {
      case Step::kNeedMore: return head;
      case Step::kInvalid: return fail(RequestHeadError::kInvalidLineEnd);
      case Step::kDone: break;
    }
    // Reached only after the line end, so a field cut short is never counted.
    head.field_storage[head.field_count++] = field;
  }
}

}  // namespace vc::web
