// WHATWG URL: the URL record, the basic URL parser and the URL object's getters
// (reference: the URL Living Standard, ../shared/reference/url.bs).
//
// Hand-written, because Debian has no C++ library that follows the WHATWG standard: libcurl and
// GLib's GUri follow RFC 3986, and their results differ on hosts, backslashes and percent-encoding.
// The navigation policy, the origin checks and the OAuth listener depend on exactly those
// differences. IDNA ("domain to ASCII") is done by ICU's UTS #46 implementation.
//
// Not implemented: validation-error reporting (failures only); non-UTF-8 query encodings (the
// encoding is always UTF-8); blob URL entries. IDNA follows the Unicode version of the system's
// ICU (72: Unicode 15.0), so code points whose IDNA status changed later are treated the old way.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "src/web/result.h"

namespace vc::web {

// Why a URL did not parse. Many failure points of the standard map onto one value; the mapping is
// kept in one table in url_error.cpp. The texts are fixed: they reach pages (the OAuth listener's
// invalid-url event) unchanged.
enum class UrlError {
  kEmptyHost,                          // "empty host"
  kInvalidInternationalDomainName,     // "invalid international domain name"
  kInvalidPortNumber,                  // "invalid port number"
  kInvalidIpv4Address,                 // "invalid IPv4 address"
  kInvalidIpv6Address,                 // "invalid IPv6 address"
  kInvalidDomainCharacter,             // "invalid domain character"
  kRelativeUrlWithoutBase,             // "relative URL without a base"
  kRelativeUrlWithCannotBeABaseBase,   // "relative URL with a cannot-be-a-base base"
  kOverflow,                           // "URLs more than 4 GB are not supported"
};

// The fixed text of an error, e.g. "empty host".
std::string_view url_error_text(UrlError error);

// https://url.spec.whatwg.org/#concept-ipv4 : a 32-bit unsigned integer.
struct Ipv4Address {
  uint32_t value = 0;
  bool operator==(const Ipv4Address&) const = default;
};

// https://url.spec.whatwg.org/#concept-ipv6 : eight 16-bit pieces.
struct Ipv6Address {
  std::array<uint16_t, 8> pieces{};
  bool operator==(const Ipv6Address&) const = default;
};

// https://url.spec.whatwg.org/#concept-domain : an ASCII string identifying a realm (after
// domain to ASCII, so lower-case).
struct Domain {
  std::string name;
  bool operator==(const Domain&) const = default;
};

// https://url.spec.whatwg.org/#opaque-host : a non-empty ASCII string, percent-encoded.
struct OpaqueHost {
  std::string text;
  bool operator==(const OpaqueHost&) const = default;
};

// https://url.spec.whatwg.org/#empty-host : the empty string as a host.
struct EmptyHost {
  bool operator==(const EmptyHost&) const = default;
};

using Host = std::variant<Ipv4Address, Ipv6Address, Domain, OpaqueHost, EmptyHost>;

// https://url.spec.whatwg.org/#concept-host-serializer
std::string serialize_host(const Host& host);
// The same, appended to output (saves a temporary when building a longer string).
void append_serialized_host(const Host& host, std::string& output);

// https://url.spec.whatwg.org/#concept-url
//
// Invariants after a successful parse: every member is ASCII; scheme is lower-case. Where the
// standard says "null or X" the member is an std::optional; the empty string never means absent
// (e.g. "https://h/?" has query "" while "https://h/" has no query).
struct Url {
  // https://url.spec.whatwg.org/#concept-url-scheme : ASCII string, initially "".
  std::string scheme;
  // https://url.spec.whatwg.org/#concept-url-username : initially "".
  std::string username;
  // https://url.spec.whatwg.org/#concept-url-password : initially "".
  std::string password;
  // https://url.spec.whatwg.org/#concept-url-host : null or a host, initially null.
  std::optional<Host> host;
  // https://url.spec.whatwg.org/#concept-url-port : null or a 16-bit unsigned integer.
  std::optional<uint16_t> port;
  // https://url.spec.whatwg.org/#concept-url-path : a URL path, either an opaque path (one ASCII
  // string) or a list of zero or more ASCII strings. NOTE: the list is kept in its serialised
  // form, each segment preceded by "/", so [] is "" and ["", "a"] is "//a"; an opaque path is
  // kept as its one string and has_opaque_path is set.
  std::string path;
  bool has_opaque_path = false;
  // https://url.spec.whatwg.org/#concept-url-query : null or an ASCII string.
  std::optional<std::string> query;
  // https://url.spec.whatwg.org/#concept-url-fragment : null or an ASCII string.
  std::optional<std::string> fragment;

  bool operator==(const Url&) const = default;

  // https://url.spec.whatwg.org/#is-special
  bool is_special() const;
  // https://url.spec.whatwg.org/#include-credentials
  bool includes_credentials() const { return !username.empty() || !password.empty(); }

  // https://url.spec.whatwg.org/#concept-url-serializer (exclude fragment when asked).
  std::string serialize(bool exclude_fragment = false) const;

  // The URL object's getters (https://url.spec.whatwg.org/#urlutils-members).
  std::string href() const { return serialize(); }
  std::string origin() const;  // serialised origin: "null" for opaque origins
  std::string protocol() const;  // scheme + ":"
  std::string host_text() const;  // "host" getter: host, plus ":" port when there is one
  std::string hostname() const;
  std::string port_text() const;  // "" when null
  std::string pathname() const;   // https://url.spec.whatwg.org/#url-path-serializer
  std::string search() const;     // "" or "?" + query
  std::string hash() const;       // "" or "#" + fragment
};

// https://url.spec.whatwg.org/#special-scheme : the default port of a special scheme, or nullopt
// for "file" and for non-special schemes.
std::optional<uint16_t> default_port(std::string_view scheme);
bool is_special_scheme(std::string_view scheme);

// The states of the basic URL parser, one per state the standard names
// (https://url.spec.whatwg.org/#scheme-start-state and onwards).
enum class ParserState {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kHostname,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

// https://url.spec.whatwg.org/#concept-basic-url-parser without url and state override: parses
// input (UTF-8; invalid sequences are treated as U+FFFD) against an optional base. Thread-safe.
Result<Url, UrlError> parse_url(std::string_view input, const Url* base = nullptr);

// https://url.spec.whatwg.org/#concept-basic-url-parser with url and state override, as the
// setters and URL Pattern's canonicalisation use it: modifies url in place. The standard's
// early "return" (no change) counts as success.
Result<void, UrlError> parse_url_with_override(std::string_view input, Url& url,
                                               ParserState state_override);

// https://url.spec.whatwg.org/#concept-host-parser
Result<Host, UrlError> parse_host(std::string_view input, bool is_opaque);

// https://url.spec.whatwg.org/#concept-domain-to-ascii with beStrict false.
Result<std::string, UrlError> domain_to_ascii(std::string_view domain);

}  // namespace vc::web
