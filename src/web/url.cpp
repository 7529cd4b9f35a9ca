// The basic URL parser, the URL serializer and the URL object's getters of the WHATWG URL standard
// (reference/url.bs, sections "URL parsing", "URL serializing", "Origin" and "URL class").
//
// The parser runs on UTF-8 bytes rather than code points. Every code point the state machine
// looks at is ASCII, and every non-ASCII code point is percent-encoded by every set, so handling a
// multi-byte sequence byte by byte gives the same output as handling the code point. Input that
// is not valid UTF-8 is first turned into a scalar value string (U+FFFD for each bad sequence).
#include "src/web/url.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "src/web/percent_encode.h"
#include "src/web/url_failure.h"
#include "src/web/usv_string.h"

namespace vc::web {
namespace {

constexpr int kEof = -1;

constexpr bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alphanumeric(int c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
// An ASCII alphanumeric, "+", "-" or "." (what the scheme state appends).
constexpr std::array<bool, 256> build_scheme_code_points() {
  std::array<bool, 256> table{};
  for (unsigned c = 0; c < 128; ++c) {
    table[c] = is_ascii_alphanumeric(static_cast<int>(c)) || c == '+' || c == '-' || c == '.';
  }
  return table;
}
constexpr std::array<bool, 256> kSchemeCodePoint = build_scheme_code_points();
bool is_scheme_code_point(int c) { return c >= 0 && kSchemeCodePoint[c]; }
char ascii_lowercase(int c) {
  return static_cast<char>((c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c);
}
bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (ascii_lowercase(static_cast<unsigned char>(text[i])) != lower[i]) return false;
  }
  return true;
}

// https://url.spec.whatwg.org/#windows-drive-letter
bool is_windows_drive_letter(std::string_view text) {
  return text.size() == 2 && is_ascii_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

// https://url.spec.whatwg.org/#normalized-windows-drive-letter
bool is_normalized_windows_drive_letter(std::string_view text) {
  return text.size() == 2 && is_ascii_alpha(text[0]) && text[1] == ':';
}

// https://url.spec.whatwg.org/#start-with-a-windows-drive-letter
bool starts_with_windows_drive_letter(std::string_view text) {
  if (text.size() < 2 || !is_windows_drive_letter(text.substr(0, 2))) return false;
  if (text.size() == 2) return true;
  const char third = text[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

// https://url.spec.whatwg.org/#single-dot-path-segment
bool is_single_dot_segment(std::string_view segment) {
  return segment == "." || equals_ignoring_ascii_case(segment, "%2e");
}

// https://url.spec.whatwg.org/#double-dot-path-segment
bool is_double_dot_segment(std::string_view segment) {
  return segment == ".." || equals_ignoring_ascii_case(segment, ".%2e") ||
         equals_ignoring_ascii_case(segment, "%2e.") ||
         equals_ignoring_ascii_case(segment, "%2e%2e");
}

// The first segment of a list path kept in serialised form ("/a/b" gives "a").
std::string_view first_path_segment(std::string_view path) {
  if (path.empty()) return {};
  const size_t end = path.find('/', 1);
  return path.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
}

// https://url.spec.whatwg.org/#shorten-a-urls-path
void shorten_path(Url& url) {
  // 1. Assert: url does not have an opaque path.
  // 2. Let path be url's path.
  std::string& path = url.path;
  // 3. A file URL whose only segment is a normalized Windows drive letter keeps it.
  if (url.scheme == "file" && path.size() == 3 &&
      is_normalized_windows_drive_letter(first_path_segment(path))) {
    return;
  }
  // 4. Remove path's last item, if any.
  const size_t last_slash = path.rfind('/');
  if (last_slash != std::string::npos) path.resize(last_slash);
}

// Eight bytes at a time (the input is scanned whole before parsing, so this is on the hot path).
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;
uint64_t load8(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}
// Whether some byte of word is zero.
constexpr bool has_zero_byte(uint64_t word) { return ((word - kOnes) & ~word & kHighBits) != 0; }

// Finds whether text holds an ASCII tab or newline, and a non-ASCII byte. Words with no byte
// below 0x20 (the usual case) need no closer look for tab or newline.
void scan_input(std::string_view text, bool& has_tab_or_newline, bool& has_non_ascii) {
  size_t i = 0;
  uint64_t seen = 0;
  bool tab_or_newline = false;
  for (; i + 8 <= text.size(); i += 8) {
    const uint64_t word = load8(text.data() + i);
    seen |= word;
    if (((word - kOnes * 0x20) & ~word & kHighBits) != 0) {  // some byte below 0x20
      tab_or_newline |= has_zero_byte(word ^ (kOnes * '\t')) ||
                        has_zero_byte(word ^ (kOnes * '\n')) ||
                        has_zero_byte(word ^ (kOnes * '\r'));
    }
  }
  for (; i < text.size(); ++i) {
    const char c = text[i];
    seen |= static_cast<unsigned char>(c);
    tab_or_newline |= c == '\t' || c == '\n' || c == '\r';
  }
  has_tab_or_newline = tab_or_newline;
  has_non_ascii = (seen & kHighBits) != 0;
}

// Step 1 and steps 2.–3. of the basic URL parser: strip leading and trailing C0 control or space
// (only without a given url), remove ASCII tab or newline; also make the input a scalar value
// string. Returns input itself when nothing needs to change (the common case), else a view of
// storage.
std::string_view prepare_input(std::string_view input, bool strip_c0_control_or_space,
                               std::string& storage) {
  if (strip_c0_control_or_space) {
    // 1.2. (invalid-URL-unit: validation error only; not reported)
    // 1.3. Remove any leading and trailing C0 control or space.
    while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) {
      input.remove_prefix(1);
    }
    while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) {
      input.remove_suffix(1);
    }
  }
  bool has_tab_or_newline = false;
  bool has_non_ascii = false;
  scan_input(input, has_tab_or_newline, has_non_ascii);
  std::string_view text = input;
  if (has_non_ascii && !is_valid_utf8(text)) {
    storage = to_usv_string(text);
    text = storage;
  }
  // 2. (invalid-URL-unit: validation error only; not reported)
  // 3. Remove all ASCII tab or newline from input.
  if (has_tab_or_newline) {
    std::string cleaned;
    cleaned.reserve(text.size());
    for (char c : text) {
      if (c != '\t' && c != '\n' && c != '\r') cleaned.push_back(c);
    }
    storage = std::move(cleaned);
    text = storage;
  }
  return text;
}

// Converts to a new URL. Result's converting constructor builds its value from it in place, so the
// URL is never moved (a Url is a dozen strings; the parser is measured in nanoseconds).
struct NewUrl {
  // NOTE: default-initialised and returned by name: "Url()" and "Url{}" zero the whole object
  // before constructing its members.
  operator Url() const {  // NOLINT: implicit on purpose
    Url url;
    return url;
  }
};

Failure<UrlError> parse_failure(UrlFailure failure) { return fail(url_failure(failure)); }

// https://url.spec.whatwg.org/#concept-basic-url-parser, step 4 onwards.
//
// The pointer: the standard's "pointer" is pointer_, an index into input_ that may briefly be −1
// ("decrease pointer by 1" at the first code point, undone by the loop's increase). c is the byte
// at pointer_, or kEof past the end; "remaining" is everything after c. "Decrease pointer by 1"
// is --pointer_, so that the loop's ++pointer_ hands the same c to the next state.
//
// OPTIMIZATION: where a state only appends code points to a string one at a time until a
// delimiter (authority, host, path, opaque path, query, fragment), the run up to the delimiter is
// scanned and appended (percent-encoded where the state says so) in one go; the states are
// deterministic per code point, so the result is the same as one code point per turn. The query
// and fragment states append to url's query and fragment directly rather than via buffer: with
// UTF-8 as the only encoding, percent-encoding buffer at the end equals encoding each code point
// as it comes. On the common road (scheme, slashes, authority, host, path start, path) a state
// whose next turn would take the same c, or the one after, calls the next state's function
// itself instead of going round the loop ("NOTE: the next turn, run at once").
class Parser {
 public:
  Parser(std::string_view input, const Url* base, Url& url,
         std::optional<ParserState> state_override)
      : input_(input),
        size_(static_cast<int64_t>(input.size())),
        base_(base),
        url_(url),
        state_override_(state_override),
        // 4. Let state be state override if given, or scheme start state otherwise.
        state_(state_override.value_or(ParserState::kSchemeStart)),
        special_(url.is_special()) {}

  Result<void, UrlError> run();

 private:
  // Records why the parse failed; the state returns false and the loop ends.
  bool fail_with(UrlError error) {
    error_ = error;
    return false;
  }
  bool fail_at(UrlFailure failure) { return fail_with(url_failure(failure)); }
  // Host-parses buffer (opaque when url is not special) into url's host. With a state override
  // url's host is left alone on failure, as the standard's order of steps does.
  bool set_host(std::string_view buffer) {
    if (!state_override_) {
      if (auto error = parse_host_into(buffer, !special_, url_.host)) return fail_with(*error);
      return true;
    }
    std::optional<Host> host;
    if (auto error = parse_host_into(buffer, !special_, host)) return fail_with(*error);
    url_.host = std::move(host);
    return true;
  }

  int c() const {
    return pointer_ >= 0 && pointer_ < size_ ? static_cast<unsigned char>(input_[pointer_])
                                             : kEof;
  }
  // The code points after c.
  std::string_view remaining() const {
    return pointer_ + 1 < size_ ? input_.substr(static_cast<size_t>(pointer_ + 1))
                                : std::string_view();
  }
  // The code point substring from pointer to the end of input.
  std::string_view from_pointer() const {
    return pointer_ < size_ ? input_.substr(static_cast<size_t>(pointer_)) : std::string_view();
  }
  // "Set url's query to the empty string and state to query state" (likewise for the fragment).
  void enter_query() {
    url_.query.emplace();
    state_ = ParserState::kQuery;
  }
  void enter_fragment() {
    url_.fragment.emplace();
    state_ = ParserState::kFragment;
  }
  // Sets url's username, password, host and port to base's.
  void copy_authority_from_base() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
  }
  void set_scheme(std::string_view scheme) {
    url_.scheme.assign(scheme);
    special_ = is_special_scheme(url_.scheme);
  }
  // Whether c ends a host, path or authority: EOF, "/", "?", "#", or "\" in a special URL.
  bool is_authority_delimiter(int c) const {
    return c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\');
  }
  // 2 for "@", "/", "?", "#"; 1 for "\" (a delimiter in special URLs only); 0 otherwise.
  static constexpr std::array<uint8_t, 256> kAuthorityStop = [] {
    std::array<uint8_t, 256> table{};
    table['@'] = table['/'] = table['?'] = table['#'] = 2;
    table['\\'] = 1;
    return table;
  }();
  // The code points the host state acts on: ":", "[", "]" and the authority delimiters.
  static constexpr std::array<bool, 256> kHostSpecial = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : std::string_view(":[]/?#\\")) table[c] = true;
    return table;
  }();
  // Whether c is "@" or ends the authority (the authority state's delimiters).
  bool ends_authority_or_userinfo(int c) const {
    return c < 0 || kAuthorityStop[c] == 2 || (kAuthorityStop[c] == 1 && special_);
  }
  // Whether c ends a path segment in the path state.
  bool ends_path_segment(int c) const {
    return c < 0 || (kPathStop[c] & path_stop_mask_) != 0;
  }
  // 1 for "/", 2 for "\" (a delimiter in special URLs only), 4 for "?" and "#" (delimiters
  // unless there is a state override).
  static constexpr std::array<uint8_t, 256> kPathStop = [] {
    std::array<uint8_t, 256> table{};
    table['/'] = 1;
    table['\\'] = 2;
    table['?'] = table['#'] = 4;
    return table;
  }();
  uint8_t path_stop_mask() const { return 1 | (special_ ? 2 : 0) | (state_override_ ? 0 : 4); }
  // The end of the run starting at pointer_ of code points for which stop() is false.
  template <class Stop>
  int64_t run_end(Stop stop) const {
    int64_t end = pointer_;
    while (end < size_ && !stop(static_cast<unsigned char>(input_[end]))) ++end;
    return end;
  }
  std::string_view slice(int64_t begin, int64_t end) const {
    return input_.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
  }

  bool scheme_start_state();
  bool scheme_state();
  bool no_scheme_state();
  void special_relative_or_authority_state();
  void path_or_authority_state();
  void relative_state();
  void relative_slash_state();
  void special_authority_slashes_state();
  bool special_authority_ignore_slashes_state();
  bool authority_state();
  bool host_state();
  bool port_state();
  void file_state();
  void file_slash_state();
  bool file_host_state();
  void path_start_state();
  void path_state();
  void opaque_path_state();
  void query_state();
  void fragment_state();

  std::string_view input_;
  int64_t size_;
  const Url* base_;
  Url& url_;
  std::optional<ParserState> state_override_;
  ParserState state_;
  bool special_;  // url_ is special; kept in step with url_.scheme
  // A state's early "return" that leaves url as it is (only with a state override).
  bool done_ = false;
  std::optional<UrlError> error_;
  // Where the host state began (its buffer is the input from there on), or −1.
  int64_t host_start_ = -1;
  uint8_t path_stop_mask_ = 0;  // set by path_state() for ends_path_segment()
  // Where the path segment being built begins in url's path (its "/"), or −1.
  int64_t segment_start_ = -1;
  // 6. Let buffer be the empty string.
  std::string buffer_;
  // 7. Let atSignSeen, insideBrackets, and passwordTokenSeen be false.
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  // 8. Let pointer be a pointer for input.
  int64_t pointer_ = 0;
};

Result<void, UrlError> Parser::run() {
  // 5. (encoding is always UTF-8)
  // 9. Run the state machine; after each turn, stop if pointer points to EOF, else increase it.
  for (;; ++pointer_) {
    bool turn = true;
    switch (state_) {
      case ParserState::kSchemeStart: turn = scheme_start_state(); break;
      case ParserState::kScheme: turn = scheme_state(); break;
      case ParserState::kNoScheme: turn = no_scheme_state(); break;
      case ParserState::kSpecialRelativeOrAuthority: special_relative_or_authority_state(); break;
      case ParserState::kPathOrAuthority: path_or_authority_state(); break;
      case ParserState::kRelative: relative_state(); break;
      case ParserState::kRelativeSlash: relative_slash_state(); break;
      case ParserState::kSpecialAuthoritySlashes: special_authority_slashes_state(); break;
      case ParserState::kSpecialAuthorityIgnoreSlashes:
        turn = special_authority_ignore_slashes_state();
        break;
      case ParserState::kAuthority: turn = authority_state(); break;
      case ParserState::kHost:
      case ParserState::kHostname: turn = host_state(); break;
      case ParserState::kPort: turn = port_state(); break;
      case ParserState::kFile: file_state(); break;
      case ParserState::kFileSlash: file_slash_state(); break;
      case ParserState::kFileHost: turn = file_host_state(); break;
      case ParserState::kPathStart: path_start_state(); break;
      case ParserState::kPath: path_state(); break;
      case ParserState::kOpaquePath: opaque_path_state(); break;
      case ParserState::kQuery: query_state(); break;
      case ParserState::kFragment: fragment_state(); break;
    }
    if (!turn) return fail(*error_);
    if (done_) return Result<void, UrlError>::ok();
    if (pointer_ >= size_) break;
  }
  // 10. Return url.
  return Result<void, UrlError>::ok();
}

// https://url.spec.whatwg.org/#scheme-start-state
bool Parser::scheme_start_state() {
  // 1. An ASCII alpha: append it, lower-cased, to buffer; go to scheme state.
  if (is_ascii_alpha(c())) {
    // NOTE: the scheme state appends c too, so it is run at once on this c.
    state_ = ParserState::kScheme;
    return scheme_state();
  } else if (!state_override_) {
    // 2. Otherwise, without state override: no scheme state, decrease pointer by 1.
    state_ = ParserState::kNoScheme;
    --pointer_;
  } else {
    // 3. Otherwise, return failure.
    return fail_at(UrlFailure::kOverrideSchemeStartNotAlpha);
  }
  return true;
}

// https://url.spec.whatwg.org/#scheme-state
bool Parser::scheme_state() {
  int ch = c();
  // 1. An ASCII alphanumeric, "+", "-" or ".": append it, lower-cased, to buffer (with the rest
  //    of the run of such code points).
  if (is_scheme_code_point(ch)) {
    const int64_t end = run_end([](int c) { return !is_scheme_code_point(c); });
    const size_t old_size = buffer_.size();
    buffer_.append(slice(pointer_, end));
    for (size_t i = old_size; i < buffer_.size(); ++i) {
      buffer_[i] = ascii_lowercase(static_cast<unsigned char>(buffer_[i]));
    }
    // NOTE: the turns for the code points after the run (":" or anything else) follow at once.
    pointer_ = end;
  }
  ch = c();
  // 2. Otherwise, if c is ":":
  if (ch == ':') {
    // 2.1. With a state override, some scheme changes are refused (return, url unchanged).
    if (state_override_) {
      const bool buffer_special = is_special_scheme(buffer_);
      // 2.1.1. Special to non-special: return.
      // 2.1.2. Non-special to special: return.
      // 2.1.3. Credentials or a port, and buffer is "file": return.
      // 2.1.4. A file URL with an empty host: return.
      if ((special_ && !buffer_special) || (!special_ && buffer_special) ||
          ((url_.includes_credentials() || url_.port) && buffer_ == "file") ||
          (url_.scheme == "file" && url_.host && std::holds_alternative<EmptyHost>(*url_.host))) {
        done_ = true;
        return true;
      }
    }
    // 2.2. Set url's scheme to buffer.
    set_scheme(buffer_);
    // 2.3. With a state override: drop a port that is now the default, and return.
    if (state_override_) {
      if (url_.port == default_port(url_.scheme)) url_.port.reset();
      done_ = true;
      return true;
    }
    // 2.4. Set buffer to the empty string.
    buffer_.clear();
    if (url_.scheme == "file") {
      // 2.5.1. (special-scheme-missing-following-solidus: validation error only; not reported)
      // 2.5.2. Set state to file state.
      state_ = ParserState::kFile;
    } else if (special_ && remaining().starts_with("//")) {
      // OPTIMIZATION: 2.6. and 2.7. lead to the special relative or authority state or the special
      // authority slashes state, and both go on to the special authority ignore slashes state
      // past "//" when remaining starts with it; go there at once.
      state_ = ParserState::kSpecialAuthorityIgnoreSlashes;
      pointer_ += 2;
    } else if (special_ && base_ != nullptr && base_->scheme == url_.scheme) {
      // 2.6. Special, with a base of the same scheme: special relative or authority state.
      state_ = ParserState::kSpecialRelativeOrAuthority;
    } else if (special_) {
      // 2.7. Special: special authority slashes state.
      state_ = ParserState::kSpecialAuthoritySlashes;
    } else if (remaining().starts_with('/')) {
      // 2.8. remaining starts with "/": path or authority state, increase pointer by 1.
      state_ = ParserState::kPathOrAuthority;
      ++pointer_;
    } else {
      // 2.9. Otherwise: url's path is the empty opaque path; opaque path state.
      url_.path.clear();
      url_.has_opaque_path = true;
      state_ = ParserState::kOpaquePath;
    }
    return true;
  }
  // 3. Otherwise, without state override: empty buffer, no scheme state, start over.
  if (!state_override_) {
    buffer_.clear();
    state_ = ParserState::kNoScheme;
    pointer_ = -1;  // the loop's increase makes it the first code point
    return true;
  }
  // 4. Otherwise, return failure.
  return fail_at(UrlFailure::kOverrideSchemeInvalidCodePoint);
}

// https://url.spec.whatwg.org/#no-scheme-state
bool Parser::no_scheme_state() {
  // 1. No base, or a base with an opaque path and c is not "#": missing-scheme-non-relative-URL,
  //    return failure.
  if (base_ == nullptr) return fail_at(UrlFailure::kMissingSchemeNonRelativeUrl);
  if (base_->has_opaque_path && c() != '#') {
    return fail_at(UrlFailure::kMissingSchemeOpaqueBase);
  }
  if (base_->has_opaque_path) {
    // 2. A base with an opaque path and c is "#": copy scheme, path and query; empty fragment.
    set_scheme(base_->scheme);
    url_.path = base_->path;
    url_.has_opaque_path = true;
    url_.query = base_->query;
    enter_fragment();
  } else if (base_->scheme != "file") {
    // 3. A base that is not file: relative state, decrease pointer by 1.
    state_ = ParserState::kRelative;
    --pointer_;
  } else {
    // 4. Otherwise: file state, decrease pointer by 1.
    state_ = ParserState::kFile;
    --pointer_;
  }
  return true;
}

// https://url.spec.whatwg.org/#special-relative-or-authority-state
void Parser::special_relative_or_authority_state() {
  if (c() == '/' && remaining().starts_with('/')) {
    // 1. "//": special authority ignore slashes state, increase pointer by 1.
    state_ = ParserState::kSpecialAuthorityIgnoreSlashes;
    ++pointer_;
  } else {
    // 2. Otherwise: (special-scheme-missing-following-solidus, validation error only) relative
    //    state, decrease pointer by 1.
    state_ = ParserState::kRelative;
    --pointer_;
  }
}

// https://url.spec.whatwg.org/#path-or-authority-state
void Parser::path_or_authority_state() {
  if (c() == '/') {
    // 1. "/": authority state.
    state_ = ParserState::kAuthority;
  } else {
    // 2. Otherwise: path state, decrease pointer by 1.
    state_ = ParserState::kPath;
    --pointer_;
  }
}

// https://url.spec.whatwg.org/#relative-state
void Parser::relative_state() {
  // 1. Assert: base's scheme is not "file".
  // 2. Set url's scheme to base's scheme.
  set_scheme(base_->scheme);
  const int ch = c();
  if (ch == '/') {
    // 3. "/": relative slash state.
    state_ = ParserState::kRelativeSlash;
  } else if (special_ && ch == '\\') {
    // 4. Special and "\": (invalid-reverse-solidus, validation error only) relative slash state.
    state_ = ParserState::kRelativeSlash;
  } else {
    // 5.1. Copy username, password, host, port, path and query from base.
    copy_authority_from_base();
    url_.path = base_->path;
    url_.query = base_->query;
    if (ch == '?') {
      // 5.2. "?": empty query, query state.
      enter_query();
    } else if (ch == '#') {
      // 5.3. "#": empty fragment, fragment state.
      enter_fragment();
    } else if (ch != kEof) {
      // 5.4.1. Set url's query to null.
      url_.query.reset();
      // 5.4.2. Shorten url's path.
      shorten_path(url_);
      // 5.4.3. Path state, decrease pointer by 1.
      state_ = ParserState::kPath;
      --pointer_;
    }
  }
}

// https://url.spec.whatwg.org/#relative-slash-state
void Parser::relative_slash_state() {
  const int ch = c();
  if (special_ && (ch == '/' || ch == '\\')) {
    // 1.1. (invalid-reverse-solidus for "\": validation error only; not reported)
    // 1.2. Special authority ignore slashes state.
    state_ = ParserState::kSpecialAuthorityIgnoreSlashes;
  } else if (ch == '/') {
    // 2. "/": authority state.
    state_ = ParserState::kAuthority;
  } else {
    // 3. Otherwise copy username, password, host and port from base; path state, decrease
    //    pointer by 1.
    copy_authority_from_base();
    state_ = ParserState::kPath;
    --pointer_;
  }
}

// https://url.spec.whatwg.org/#special-authority-slashes-state
void Parser::special_authority_slashes_state() {
  if (c() == '/' && remaining().starts_with('/')) {
    // 1. "//": special authority ignore slashes state, increase pointer by 1.
    state_ = ParserState::kSpecialAuthorityIgnoreSlashes;
    ++pointer_;
  } else {
    // 2. Otherwise: (special-scheme-missing-following-solidus, validation error only) special
    //    authority ignore slashes state, decrease pointer by 1.
    state_ = ParserState::kSpecialAuthorityIgnoreSlashes;
    --pointer_;
  }
}

// https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
bool Parser::special_authority_ignore_slashes_state() {
  // 1. Neither "/" nor "\": authority state, decrease pointer by 1.
  if (c() != '/' && c() != '\\') {
    state_ = ParserState::kAuthority;
    return authority_state();  // NOTE: the next turn, run at once (same c)
  }
  // 2. Otherwise: (special-scheme-missing-following-solidus, validation error only) stay.
  return true;
}

// https://url.spec.whatwg.org/#authority-state
bool Parser::authority_state() {
  // OPTIMIZATION: when no "@" comes before the end of the authority, this state only buffers
  // code points and then rewinds to where it started; go to the host state at once instead.
  if (!at_sign_seen_ && buffer_.empty()) {
    const int64_t end = run_end([this](int ch) { return ends_authority_or_userinfo(ch); });
    if (end >= size_ || input_[end] != '@') {
      state_ = ParserState::kHost;
      return host_state();  // NOTE: the next turn, run at once (same c)
    }
  }
  const int ch = c();
  if (ch == '@') {
    // 1.1. (invalid-credentials: validation error only; not reported)
    // 1.2. If atSignSeen is true, then prepend "%40" to buffer.
    // NOTE: "%40" holds no ":" and nothing to encode, so it goes straight to where the first
    // code point of buffer would go.
    if (at_sign_seen_) (password_token_seen_ ? url_.password : url_.username).append("%40");
    // 1.3. Set atSignSeen to true.
    at_sign_seen_ = true;
    // 1.4. For each codePoint in buffer: the first ":" (if no password token was seen yet)
    //      switches to the password; the rest is UTF-8 percent-encoded using the userinfo
    //      percent-encode set and appended to the username or password.
    std::string_view rest = buffer_;
    if (!password_token_seen_) {
      const size_t colon = rest.find(':');
      append_utf8_percent_encoded(rest.substr(0, colon), PercentEncodeSet::kUserinfo,
                                  url_.username);
      if (colon == std::string_view::npos) {
        rest = {};
      } else {
        password_token_seen_ = true;
        rest.remove_prefix(colon + 1);
      }
    }
    append_utf8_percent_encoded(rest, PercentEncodeSet::kUserinfo, url_.password);
    // 1.5. Set buffer to the empty string.
    buffer_.clear();
  } else if (is_authority_delimiter(ch)) {
    // 2.1. atSignSeen and an empty buffer: host-missing, return failure.
    if (at_sign_seen_ && buffer_.empty()) return fail_at(UrlFailure::kHostMissing);
    // 2.2. Decrease pointer by buffer's length + 1, empty buffer, host state.
    pointer_ -= static_cast<int64_t>(buffer_.size()) + 1;
    buffer_.clear();
    state_ = ParserState::kHost;
  } else {
    // 3. Otherwise, append c (and the run of code points up to the next "@" or delimiter).
    const int64_t end = run_end([this](int c) { return ends_authority_or_userinfo(c); });
    buffer_.append(slice(pointer_, end));
    pointer_ = end - 1;
  }
  return true;
}

// https://url.spec.whatwg.org/#host-state (and hostname state)
bool Parser::host_state() {
  const int ch = c();
  if (state_override_ && url_.scheme == "file") {
    // 1. With a state override on a file URL: decrease pointer by 1, file host state.
    --pointer_;
    state_ = ParserState::kFileHost;
    return true;
  }
  // OPTIMIZATION: this state appends every code point it does not act on to buffer, so buffer
  // is always the input from where the state began up to c; it is kept as that view of the
  // input (host_start_) instead of a copy.
  if (host_start_ < 0) host_start_ = pointer_;
  const std::string_view buffer = slice(host_start_, std::min(pointer_, size_));
  if (ch == ':' && !inside_brackets_) {
    // 2.1. Empty buffer: host-missing, return failure.
    if (buffer.empty()) return fail_at(UrlFailure::kHostMissing);
    // 2.2. The hostname state as override: return failure.
    if (state_override_ == ParserState::kHostname) {
      return fail_at(UrlFailure::kOverrideHostnameWithPort);
    }
    // 2.3.–2.5. Host-parse buffer (opaque when url is not special); failure fails; set url's
    //           host, empty buffer, port state.
    if (!set_host(buffer)) return false;
    host_start_ = -1;
    state_ = ParserState::kPort;
  } else if (is_authority_delimiter(ch)) {
    // 3. Decrease pointer by 1 (NOTE: done by running the path start state at once, below), and:
    // 3.1. Special with an empty buffer: host-missing, return failure.
    if (special_ && buffer.empty()) return fail_at(UrlFailure::kHostMissing);
    // 3.2. With a state override, an empty buffer and credentials or a port: return failure.
    if (state_override_ && buffer.empty() && (url_.includes_credentials() || url_.port)) {
      return fail_at(UrlFailure::kOverrideHostEmptyWithUserinfoOrPort);
    }
    // 3.3.–3.5. Host-parse buffer; failure fails; set url's host, empty buffer, path start
    //           state.
    if (!set_host(buffer)) return false;
    host_start_ = -1;
    state_ = ParserState::kPathStart;
    // 3.6. With a state override, return.
    if (state_override_) {
      done_ = true;
      return true;
    }
    path_start_state();
  } else {
    // 4.1. "[" sets insideBrackets. 4.2. "]" clears it. 4.3. Append c to buffer.
    // (Done for the whole run up to the next ":" outside brackets or delimiter.)
    int64_t end = pointer_;
    for (; end < size_; ++end) {
      const auto code_point = static_cast<unsigned char>(input_[end]);
      if (!kHostSpecial[code_point]) continue;  // the usual case: nothing to act on
      if (code_point == '[') inside_brackets_ = true;
      if (code_point == ']') inside_brackets_ = false;
      if ((code_point == ':' && !inside_brackets_) || is_authority_delimiter(code_point)) break;
    }
    pointer_ = end - 1;
  }
  return true;
}

// https://url.spec.whatwg.org/#port-state
bool Parser::port_state() {
  const int ch = c();
  if (is_ascii_digit(ch)) {
    // 1. A digit: append it to buffer.
    buffer_.push_back(static_cast<char>(ch));
  } else if (is_authority_delimiter(ch) || state_override_) {
    // 2.1. If buffer is not the empty string:
    if (!buffer_.empty()) {
      // 2.1.1. port is buffer as a decimal number (saturated: anything above 65535 fails).
      uint32_t port = 0;
      for (char digit : buffer_) {
        port = port * 10 + static_cast<uint32_t>(digit - '0');
        if (port > 65535) break;
      }
      // 2.1.2. Not a 16-bit unsigned integer: port-out-of-range, return failure.
      if (port > 65535) return fail_at(UrlFailure::kPortOutOfRange);
      // 2.1.3. url's port is null if it is the scheme's default port, else port.
      if (default_port(url_.scheme) == port) {
        url_.port.reset();
      } else {
        url_.port = static_cast<uint16_t>(port);
      }
      // 2.1.4. Set buffer to the empty string.
      buffer_.clear();
      // 2.1.5. With a state override, return.
      if (state_override_) {
        done_ = true;
        return true;
      }
    }
    // 2.2. With a state override, return failure.
    if (state_override_) return fail_at(UrlFailure::kOverridePortEmpty);
    // 2.3. Path start state, decrease pointer by 1.
    state_ = ParserState::kPathStart;
    --pointer_;
  } else {
    // 3. Otherwise, port-invalid, return failure.
    return fail_at(UrlFailure::kPortInvalid);
  }
  return true;
}

// https://url.spec.whatwg.org/#file-state
void Parser::file_state() {
  // 1. Set url's scheme to "file".
  set_scheme("file");
  // 2. Set url's host to the empty string.
  url_.host = EmptyHost{};
  const int ch = c();
  if (ch == '/' || ch == '\\') {
    // 3.1. (invalid-reverse-solidus for "\": validation error only; not reported)
    // 3.2. File slash state.
    state_ = ParserState::kFileSlash;
  } else if (base_ != nullptr && base_->scheme == "file") {
    // 4.1. Copy host, path and query from base.
    url_.host = base_->host;
    url_.path = base_->path;
    url_.query = base_->query;
    if (ch == '?') {
      // 4.2. "?": empty query, query state.
      enter_query();
    } else if (ch == '#') {
      // 4.3. "#": empty fragment, fragment state.
      enter_fragment();
    } else if (ch != kEof) {
      // 4.4.1. Set url's query to null.
      url_.query.reset();
      if (!starts_with_windows_drive_letter(from_pointer())) {
        // 4.4.2. Not a Windows drive letter: shorten url's path.
        shorten_path(url_);
      } else {
        // 4.4.3.1. (file-invalid-Windows-drive-letter: validation error only; not reported)
        // 4.4.3.2. Set url's path to « ».
        url_.path.clear();
      }
      // 4.4.4. Path state, decrease pointer by 1.
      state_ = ParserState::kPath;
      --pointer_;
    }
  } else {
    // 5. Otherwise: path state, decrease pointer by 1.
    state_ = ParserState::kPath;
    --pointer_;
  }
}

// https://url.spec.whatwg.org/#file-slash-state
void Parser::file_slash_state() {
  const int ch = c();
  if (ch == '/' || ch == '\\') {
    // 1.1. (invalid-reverse-solidus for "\": validation error only; not reported)
    // 1.2. File host state.
    state_ = ParserState::kFileHost;
    return;
  }
  // 2.1. With a file base:
  if (base_ != nullptr && base_->scheme == "file") {
    // 2.1.1. Set url's host to base's host.
    url_.host = base_->host;
    // 2.1.2. Keep base's drive letter unless the input brings its own.
    const std::string_view base_first = first_path_segment(base_->path);
    if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path.empty() &&
        is_normalized_windows_drive_letter(base_first)) {
      url_.path.push_back('/');
      url_.path.append(base_first);
    }
  }
  // 2.2. Path state, decrease pointer by 1.
  state_ = ParserState::kPath;
  --pointer_;
}

// https://url.spec.whatwg.org/#file-host-state
bool Parser::file_host_state() {
  const int ch = c();
  if (ch == kEof || ch == '/' || ch == '\\' || ch == '?' || ch == '#') {
    // 1. Decrease pointer by 1, and then:
    --pointer_;
    if (!state_override_ && is_windows_drive_letter(buffer_)) {
      // 1.1. A Windows drive letter (no override): (file-invalid-Windows-drive-letter-host,
      //      validation error only) path state; buffer is kept for the path state.
      state_ = ParserState::kPath;
    } else if (buffer_.empty()) {
      // 1.2.1. Set url's host to the empty string.
      url_.host = EmptyHost{};
      // 1.2.2. With a state override, return.
      if (state_override_) {
        done_ = true;
        return true;
      }
      // 1.2.3. Path start state.
      state_ = ParserState::kPathStart;
    } else {
      // 1.3.1.–1.3.2. Host-parse buffer; failure fails. 1.3.4. Set url's host to host.
      if (!set_host(buffer_)) return false;
      // 1.3.3. "localhost" becomes the empty host.
      if (const auto* domain = std::get_if<Domain>(&*url_.host);
          domain && domain->name == "localhost") {
        url_.host = EmptyHost{};
      }
      // 1.3.5. With a state override, return.
      if (state_override_) {
        done_ = true;
        return true;
      }
      // 1.3.6. Empty buffer, path start state.
      buffer_.clear();
      state_ = ParserState::kPathStart;
    }
  } else {
    // 2. Otherwise, append c to buffer.
    buffer_.push_back(static_cast<char>(ch));
  }
  return true;
}

// https://url.spec.whatwg.org/#path-start-state
void Parser::path_start_state() {
  const int ch = c();
  if (special_) {
    // 1.1. (invalid-reverse-solidus for "\": validation error only; not reported)
    // 1.2. Path state.
    state_ = ParserState::kPath;
    // 1.3. Neither "/" nor "\": decrease pointer by 1.
    // NOTE: the next turn is run at once: on this c, or on the next one after a slash.
    if (ch == '/' || ch == '\\') ++pointer_;
    path_state();
  } else if (!state_override_ && ch == '?') {
    // 2. "?" (no override): empty query, query state.
    enter_query();
  } else if (!state_override_ && ch == '#') {
    // 3. "#" (no override): empty fragment, fragment state.
    enter_fragment();
  } else if (ch != kEof) {
    // 4.1. Path state.
    state_ = ParserState::kPath;
    // 4.2. Not "/": decrease pointer by 1. (NOTE: the next turn is run at once, as above.)
    if (ch == '/') ++pointer_;
    path_state();
  } else if (state_override_ && !url_.host) {
    // 5. EOF with a state override and a null host: append the empty string to url's path.
    url_.path.push_back('/');
  }
}

// https://url.spec.whatwg.org/#path-state
// OPTIMIZATION: buffer is built in place at the end of url's path, after a "/" (segment_start_
// is where that "/" is), so that appending it is free; the dot-segment steps cut it off again.
// Whatever the file host state left in buffer_ (a drive letter) starts the segment.
//
// OPTIMIZATION: the state stays in this function from segment to segment while c is "/" (it
// would come straight back here), so a whole path costs one turn of the state machine.
void Parser::path_state() {
  path_stop_mask_ = path_stop_mask();
  for (;;) {
    if (segment_start_ < 0) {
      segment_start_ = static_cast<int64_t>(url_.path.size());
      url_.path.push_back('/');
      url_.path.append(buffer_);
      buffer_.clear();
    }
    int ch = c();
    if (!ends_path_segment(ch)) {
      // 2.1.–2.2. (invalid-URL-unit: validation error only; not reported)
      // 2.3. UTF-8 percent-encode c using the path percent-encode set and append it to buffer
      //      (with the rest of the segment).
      const int64_t end = run_end([this](int c) { return ends_path_segment(c); });
      append_utf8_percent_encoded(slice(pointer_, end), PercentEncodeSet::kPath, url_.path);
      pointer_ = end;
      ch = c();
    }
    const auto segment_start = static_cast<size_t>(segment_start_);
    const std::string_view buffer = std::string_view(url_.path).substr(segment_start + 1);
    segment_start_ = -1;
    // 1.1. (invalid-reverse-solidus: validation error only; not reported)
    const bool slash = ch == '/' || (special_ && ch == '\\');
    if (is_double_dot_segment(buffer)) {
      url_.path.resize(segment_start);
      // 1.2.1. Shorten url's path.
      shorten_path(url_);
      // 1.2.2. Unless c is "/" (or "\" in a special URL), append the empty string to the path.
      if (!slash) url_.path.push_back('/');
    } else if (is_single_dot_segment(buffer)) {
      url_.path.resize(segment_start);
      // 1.3. A single-dot segment not followed by "/": append the empty string to the path.
      if (!slash) url_.path.push_back('/');
    } else {
      // 1.4.1. The first segment of a file URL that is a Windows drive letter gets a ":".
      if (segment_start == 0 && url_.scheme == "file" && is_windows_drive_letter(buffer)) {
        url_.path[2] = ':';
      }
      // 1.4.2. Append buffer to url's path. (It is there already.)
    }
    // 1.5. Set buffer to the empty string.
    if (ch == '?') {
      // 1.6. "?": empty query, query state.
      enter_query();
    }
    if (ch == '#') {
      // 1.7. "#": empty fragment, fragment state.
      enter_fragment();
    }
    if (!slash) return;
    ++pointer_;  // the loop's increase; the path state runs again with the next c
  }
}

// https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state (opaque path state)
void Parser::opaque_path_state() {
  const int ch = c();
  if (ch == '?') {
    // 1. "?": empty query, query state.
    enter_query();
  } else if (ch == '#') {
    // 2. "#": empty fragment, fragment state.
    enter_fragment();
  } else if (ch == ' ') {
    // 3.1. (invalid-URL-unit: validation error only; not reported)
    // 3.2.–3.3. "%20" when "?" or "#" follows, else a space.
    const std::string_view rest = remaining();
    if (rest.starts_with('?') || rest.starts_with('#')) {
      url_.path.append("%20");
    } else {
      url_.path.push_back(' ');
    }
  } else if (ch != kEof) {
    // 4.1.–4.2. (invalid-URL-unit: validation error only; not reported)
    // 4.3. UTF-8 percent-encode c using the C0 control percent-encode set, append to the path
    //      (with the run up to the next "?", "#" or space).
    const int64_t end = run_end([](int c) { return c == '?' || c == '#' || c == ' '; });
    append_utf8_percent_encoded(slice(pointer_, end), PercentEncodeSet::kC0Control, url_.path);
    pointer_ = end - 1;
  }
}

// https://url.spec.whatwg.org/#query-state
void Parser::query_state() {
  // 1. (encoding is always UTF-8)
  const int ch = c();
  if ((!state_override_ && ch == '#') || ch == kEof) {
    // 2.1.–2.3. (buffer was encoded into url's query as it came; see the class comment)
    // 2.4. "#": empty fragment, fragment state.
    if (ch == '#') {
      enter_fragment();
    }
    return;
  }
  // 3.1.–3.2. (invalid-URL-unit: validation error only; not reported)
  // 3.3. Append c to buffer; 2.2. percent-encode it with the special-query percent-encode set if
  //      url is special, else the query percent-encode set, into url's query.
  const size_t hash = state_override_ ? std::string_view::npos : input_.find('#', pointer_);
  const int64_t end = hash == std::string_view::npos ? size_ : static_cast<int64_t>(hash);
  if (!url_.query) url_.query.emplace();
  append_utf8_percent_encoded(slice(pointer_, end),
                              special_ ? PercentEncodeSet::kSpecialQuery : PercentEncodeSet::kQuery,
                              *url_.query);
  pointer_ = end - 1;
}

// https://url.spec.whatwg.org/#fragment-state
void Parser::fragment_state() {
  // 1. If c is not EOF:
  if (c() == kEof) return;
  // 1.1.–1.2. (invalid-URL-unit: validation error only; not reported)
  // 1.3. UTF-8 percent-encode c (and everything after it) using the fragment percent-encode set,
  //      append to url's fragment.
  if (!url_.fragment) url_.fragment.emplace();
  append_utf8_percent_encoded(slice(pointer_, size_), PercentEncodeSet::kFragment, *url_.fragment);
  pointer_ = size_ - 1;
}

// DEVIATION: the standard sets no length limit. Inputs of 4 GiB or more are refused: no real
// address comes near it, and a parse of one would hold several copies of it in memory.
constexpr uint64_t kMaxInputSize = std::numeric_limits<uint32_t>::max();

}  // namespace

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "file" || scheme == "ws" ||
         scheme == "wss" || scheme == "ftp";
}

std::optional<uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool Url::is_special() const { return is_special_scheme(scheme); }

Result<Url, UrlError> parse_url(std::string_view input, const Url* base) {
  if (input.size() >= kMaxInputSize) return parse_failure(UrlFailure::kInputTooLong);
  // 1.1. Set url to a new URL (built in place in the result).
  Result<Url, UrlError> result = NewUrl();
  // 1.2.–3. Strip, remove tab and newline, make a scalar value string.
  std::string storage;
  const std::string_view prepared = prepare_input(input, /*strip_c0_control_or_space=*/true,
                                                  storage);
  auto status = Parser(prepared, base, *result, std::nullopt).run();
  if (!status) result = fail(status.error());
  return result;
}

Result<void, UrlError> parse_url_with_override(std::string_view input, Url& url,
                                               ParserState state_override) {
  if (input.size() >= kMaxInputSize) return parse_failure(UrlFailure::kInputTooLong);
  // 1. (url is given: no stripping of C0 control or space)
  // 2.–3. Remove tab and newline, make a scalar value string.
  std::string storage;
  const std::string_view prepared = prepare_input(input, /*strip_c0_control_or_space=*/false,
                                                  storage);
  return Parser(prepared, nullptr, url, state_override).run();
}

// https://url.spec.whatwg.org/#concept-url-serializer
std::string Url::serialize(bool exclude_fragment) const {
  std::string output;
  output.reserve(scheme.size() + username.size() + password.size() + path.size() +
                 (query ? query->size() + 1 : 0) + (fragment ? fragment->size() + 1 : 0) + 48);
  // 1. Let output be url's scheme and ":" concatenated.
  output.append(scheme);
  output.push_back(':');
  // 2. If url's host is non-null:
  if (host) {
    // 2.1. Append "//".
    output.append("//");
    // 2.2. Credentials: username, ":" and password if there is one, "@".
    if (includes_credentials()) {
      output.append(username);
      if (!password.empty()) {
        output.push_back(':');
        output.append(password);
      }
      output.push_back('@');
    }
    // 2.3. Append url's host, serialized.
    append_serialized_host(*host, output);
    // 2.4. A port: ":" and the port.
    if (port) {
      output.push_back(':');
      output.append(std::to_string(*port));
    }
  }
  // 3. No host, a list path of more than one segment whose first is empty: append "/.".
  // NOTE: in the serialised path form, that is a path starting with "//".
  if (!host && !has_opaque_path && path.starts_with("//")) output.append("/.");
  // 4. Append the result of URL path serializing url.
  output.append(path);
  // 5. A query: "?" and the query.
  if (query) {
    output.push_back('?');
    output.append(*query);
  }
  // 6. A fragment (unless excluded): "#" and the fragment.
  if (!exclude_fragment && fragment) {
    output.push_back('#');
    output.append(*fragment);
  }
  // 7. Return output.
  return output;
}

// https://url.spec.whatwg.org/#concept-url-origin, serialised
// (https://html.spec.whatwg.org/multipage/browsers.html#ascii-serialisation-of-an-origin).
std::string Url::origin() const {
  if (scheme == "blob") {
    // blob: 1. (no blob URL entries) 2. Parse the path serialization.
    auto path_url = parse_url(pathname());
    // 3. Failure: an opaque origin. 4. http, https or file: pathURL's origin.
    if (path_url && (path_url->scheme == "http" || path_url->scheme == "https" ||
                     path_url->scheme == "file")) {
      return path_url->origin();
    }
    // 5. Otherwise: an opaque origin.
    return "null";
  }
  // ftp, http, https, ws, wss: the tuple (scheme, host, port), serialised as
  // scheme "://" host [":" port].
  if (is_special() && scheme != "file" && host) {
    std::string output = scheme;
    output.append("://");
    append_serialized_host(*host, output);
    if (port) {
      output.push_back(':');
      output.append(std::to_string(*port));
    }
    return output;
  }
  // file (left to the reader: opaque) and everything else: an opaque origin.
  return "null";
}

// https://url.spec.whatwg.org/#dom-url-protocol
std::string Url::protocol() const { return scheme + ":"; }

// https://url.spec.whatwg.org/#dom-url-host
std::string Url::host_text() const {
  // 1.–2. A null host: "".
  if (!host) return {};
  // 3. No port: the host, serialized.
  std::string output = serialize_host(*host);
  // 4. Otherwise the host, ":" and the port.
  if (port) {
    output.push_back(':');
    output.append(std::to_string(*port));
  }
  return output;
}

// https://url.spec.whatwg.org/#dom-url-hostname
std::string Url::hostname() const { return host ? serialize_host(*host) : std::string(); }

// https://url.spec.whatwg.org/#dom-url-port
std::string Url::port_text() const { return port ? std::to_string(*port) : std::string(); }

// https://url.spec.whatwg.org/#url-path-serializer
// NOTE: an opaque path and a list path in its serialised form are both returned as they are.
std::string Url::pathname() const { return path; }

// https://url.spec.whatwg.org/#dom-url-search
std::string Url::search() const {
  if (!query || query->empty()) return {};
  return "?" + *query;
}

// https://url.spec.whatwg.org/#dom-url-hash
std::string Url::hash() const {
  if (!fragment || fragment->empty()) return {};
  return "#" + *fragment;
}

}  // namespace vc::web
