// URL Pattern canonicalisation (https://urlpattern.spec.whatwg.org/#canon): the encoding callbacks
// that run each fixed-text piece of a pattern, and each component of an input, through the WHATWG
// URL parser, and "process a URLPatternInit".
#include "src/web/percent_encode.h"
#include "src/web/url_pattern_internals.h"

namespace vc::web::url_pattern {

namespace {

// https://urlpattern.spec.whatwg.org/#create-a-dummy-url
Url create_dummy_url() {
  // 1.–2. NOTE: "https://dummy.invalid/" always parses.
  auto url = parse_url("https://dummy.invalid/");
  return url ? std::move(*url) : Url{};
}

Failure<UrlPatternError> invalid_component(std::string_view component, std::string_view value,
                                           UrlError error) {
  return pattern_error("\"" + std::string(value) + "\" is not a valid " + std::string(component) +
                       ": " + std::string(url_error_text(error)));
}

bool is_ascii_hex_digit(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

// https://urlpattern.spec.whatwg.org/#canonicalize-a-protocol
Result<std::string, UrlPatternError> canonicalize_protocol(std::string_view value) {
  // 1.
  if (value.empty()) return std::string(value);
  // 2. Parse a dummy URL with this scheme (the scheme state override would be too strict).
  auto parse_result = parse_url(std::string(value) + "://dummy.invalid/");
  // 3.
  if (!parse_result) return invalid_component("protocol", value, parse_result.error());
  // 4.
  return std::move(parse_result->scheme);
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-username
Result<std::string, UrlPatternError> canonicalize_username(std::string_view value) {
  // 1.
  if (value.empty()) return std::string(value);
  // 2.–4. NOTE: "set the username" percent-encodes with the userinfo set; the dummy URL adds
  // nothing, so that is all there is to it.
  return utf8_percent_encode(value, PercentEncodeSet::kUserinfo);
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-password
Result<std::string, UrlPatternError> canonicalize_password(std::string_view value) {
  // 1.–4. As for the username ("set the password" uses the same set).
  if (value.empty()) return std::string(value);
  return utf8_percent_encode(value, PercentEncodeSet::kUserinfo);
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-hostname
Result<std::string, UrlPatternError> canonicalize_hostname(std::string_view value) {
  // 1.
  if (value.empty()) return std::string(value);
  // 2.–3.
  Url dummy_url = create_dummy_url();
  auto parse_result = parse_url_with_override(value, dummy_url, ParserState::kHostname);
  // 4.
  if (!parse_result) return invalid_component("hostname", value, parse_result.error());
  // 5.
  return dummy_url.host ? serialize_host(*dummy_url.host) : std::string();
}

// https://urlpattern.spec.whatwg.org/#canonicalize-an-ipv6-hostname
Result<std::string, UrlPatternError> canonicalize_ipv6_hostname(std::string_view value) {
  // 1.
  std::string result;
  // 2. For each code point: only hex digits, "[", "]" and ":" are allowed; lower-case them.
  for (char32_t c : decode_utf8(value)) {
    if (!is_ascii_hex_digit(c) && c != '[' && c != ']' && c != ':') {
      return pattern_error("\"" + std::string(value) + "\" is not a valid IPv6 hostname");
    }
    result += static_cast<char>(c >= 'A' && c <= 'F' ? c + ('a' - 'A') : c);
  }
  // 3.
  return result;
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-port with a protocol value.
Result<std::string, UrlPatternError> canonicalize_port_for_protocol(
    std::string_view port_value, std::string_view protocol_value) {
  // 1.
  if (port_value.empty()) return std::string(port_value);
  // 2.–3. The scheme lets the parser drop the scheme's default port.
  Url dummy_url = create_dummy_url();
  dummy_url.scheme = std::string(protocol_value);
  // 4.
  auto parse_result = parse_url_with_override(port_value, dummy_url, ParserState::kPort);
  // 5.
  if (!parse_result) return invalid_component("port", port_value, parse_result.error());
  // 6.
  return dummy_url.port ? std::to_string(*dummy_url.port) : std::string();
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-port without a protocol value (the encoding
// callback of the port component).
// DEVIATION: read literally, step 3 leaves the dummy URL's scheme "https", so the fixed text
// "443" of a port pattern such as "443*" would be dropped as https's default port. Browsers and
// the web-platform-tests keep it ("443*" matches "4430" with group "0"); we do the same by
// canonicalising with no scheme. Safe: create() already empties a port pattern that is exactly
// the protocol's default port, which is the one case the dropping is meant for.
Result<std::string, UrlPatternError> canonicalize_port(std::string_view port_value) {
  return canonicalize_port_for_protocol(port_value, "");
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-pathname
Result<std::string, UrlPatternError> canonicalize_pathname(std::string_view value) {
  // 1.
  if (value.empty()) return std::string(value);
  // 2.–4. Keep the parser from adding a leading "/" (and from reading a leading "." as "/."):
  // parse "/-" + value and drop those two again.
  const bool leading_slash = value.front() == '/';
  std::string modified_value = leading_slash ? "" : "/-";
  modified_value += value;
  // 5.–7.
  Url dummy_url = create_dummy_url();
  dummy_url.path.clear();
  // NOTE: the path start state never fails.
  (void)parse_url_with_override(modified_value, dummy_url, ParserState::kPathStart);
  // 8.–10.
  std::string result = dummy_url.pathname();
  if (!leading_slash) result = result.size() >= 2 ? result.substr(2) : std::string();
  return result;
}

// https://urlpattern.spec.whatwg.org/#canonicalize-an-opaque-pathname
Result<std::string, UrlPatternError> canonicalize_opaque_pathname(std::string_view value) {
  // 1.
  if (value.empty()) return std::string(value);
  // 2.–3. An opaque path, initially "".
  Url dummy_url = create_dummy_url();
  dummy_url.path.clear();
  dummy_url.has_opaque_path = true;
  // 4.–5.
  auto parse_result = parse_url_with_override(value, dummy_url, ParserState::kOpaquePath);
  if (!parse_result) return invalid_component("pathname", value, parse_result.error());
  // 6.
  return dummy_url.pathname();
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-search
Result<std::string, UrlPatternError> canonicalize_search(std::string_view value) {
  // 1.
  if (value.empty()) return std::string(value);
  // 2.–4. NOTE: the query state never fails.
  Url dummy_url = create_dummy_url();
  dummy_url.query = "";
  (void)parse_url_with_override(value, dummy_url, ParserState::kQuery);
  // 5.
  return dummy_url.query.value_or("");
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-hash
Result<std::string, UrlPatternError> canonicalize_hash(std::string_view value) {
  // 1.
  if (value.empty()) return std::string(value);
  // 2.–4. NOTE: the fragment state never fails.
  Url dummy_url = create_dummy_url();
  dummy_url.fragment = "";
  (void)parse_url_with_override(value, dummy_url, ParserState::kFragment);
  // 5.
  return dummy_url.fragment.value_or("");
}

namespace {

// https://urlpattern.spec.whatwg.org/#process-a-base-url-string
std::string process_base_url_string(std::string_view input, InitType type) {
  // 1.–3.
  if (type != InitType::kPattern) return std::string(input);
  return escape_pattern_string(input);
}

// https://urlpattern.spec.whatwg.org/#is-an-absolute-pathname
bool is_absolute_pathname(std::string_view input, InitType type) {
  // 1.–2.
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  // 3.–4.
  if (type == InitType::kUrl) return false;
  if (input.size() < 2) return false;
  // 5.–7.
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

std::string strip_prefix(std::string_view value, char c) {
  if (!value.empty() && value.front() == c) value.remove_prefix(1);
  return std::string(value);
}

// The "process ... for init" algorithms
// (https://urlpattern.spec.whatwg.org/#process-protocol-for-init and its siblings): under type
// "pattern" the value is kept as written (minus a ":" / "?" / "#" delimiter), under "url" it is
// canonicalised.
Result<std::string, UrlPatternError> process_for_init(std::string value, InitType type,
                                                      EncodingCallback canonicalize) {
  if (type == InitType::kPattern) return value;
  return canonicalize(value);
}

// https://urlpattern.spec.whatwg.org/#process-pathname-for-init
Result<std::string, UrlPatternError> process_pathname_for_init(std::string pathname_value,
                                                               std::string_view protocol_value,
                                                               InitType type) {
  // 1.
  if (type == InitType::kPattern) return pathname_value;
  // 2. An empty protocol counts as special: the most common pathname canonicalisation.
  if (protocol_value.empty() || is_special_scheme(protocol_value)) {
    return canonicalize_pathname(pathname_value);
  }
  // 3.
  return canonicalize_opaque_pathname(pathname_value);
}

}  // namespace

// https://urlpattern.spec.whatwg.org/#process-a-urlpatterninit
Result<UrlPatternInit, UrlPatternError> process_url_pattern_init(const UrlPatternInit& init,
                                                                 InitType type,
                                                                 const InitDefaults& defaults) {
  // 1.–9. Start from the given component values.
  UrlPatternInit result;
  result.protocol = defaults.protocol;
  result.username = defaults.username;
  result.password = defaults.password;
  result.hostname = defaults.hostname;
  result.port = defaults.port;
  result.pathname = defaults.pathname;
  result.search = defaults.search;
  result.hash = defaults.hash;
  // 10.
  std::optional<Url> base_url;
  // 11. Inherit from the base URL every component less specific than those the init gives.
  if (init.base_url) {
    // 11.1.–11.2.
    auto parsed = parse_url(*init.base_url);
    if (!parsed) {
      return pattern_error("invalid base URL \"" + *init.base_url +
                           "\": " + std::string(url_error_text(parsed.error())));
    }
    base_url = std::move(*parsed);
    // 11.3.
    if (!init.protocol) result.protocol = process_base_url_string(base_url->scheme, type);
    // 11.4.
    if (type != InitType::kPattern && !init.protocol && !init.hostname && !init.port &&
        !init.username) {
      result.username = process_base_url_string(base_url->username, type);
    }
    // 11.5.
    if (type != InitType::kPattern && !init.protocol && !init.hostname && !init.port &&
        !init.username && !init.password) {
      result.password = process_base_url_string(base_url->password, type);
    }
    // 11.6.
    if (!init.protocol && !init.hostname) {
      const std::string base_host = base_url->host ? serialize_host(*base_url->host) : "";
      result.hostname = process_base_url_string(base_host, type);
    }
    // 11.7.
    if (!init.protocol && !init.hostname && !init.port) {
      result.port = base_url->port ? std::to_string(*base_url->port) : "";
    }
    // 11.8.
    if (!init.protocol && !init.hostname && !init.port && !init.pathname) {
      result.pathname = process_base_url_string(base_url->pathname(), type);
    }
    // 11.9.
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search) {
      result.search = process_base_url_string(base_url->query.value_or(""), type);
    }
    // 11.10.
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search &&
        !init.hash) {
      result.hash = process_base_url_string(base_url->fragment.value_or(""), type);
    }
  }
  // 12.
  if (init.protocol) {
    std::string stripped = *init.protocol;
    if (!stripped.empty() && stripped.back() == ':') stripped.pop_back();
    auto processed = process_for_init(std::move(stripped), type, canonicalize_protocol);
    if (!processed) return fail(processed.error());
    result.protocol = std::move(*processed);
  }
  // 13.
  if (init.username) {
    auto processed = process_for_init(*init.username, type, canonicalize_username);
    if (!processed) return fail(processed.error());
    result.username = std::move(*processed);
  }
  // 14.
  if (init.password) {
    auto processed = process_for_init(*init.password, type, canonicalize_password);
    if (!processed) return fail(processed.error());
    result.password = std::move(*processed);
  }
  // 15.
  if (init.hostname) {
    auto processed = process_for_init(*init.hostname, type, canonicalize_hostname);
    if (!processed) return fail(processed.error());
    result.hostname = std::move(*processed);
  }
  // 16.
  const std::string result_protocol_string = result.protocol.value_or("");
  // 17.
  if (init.port) {
    if (type == InitType::kPattern) {
      result.port = *init.port;
    } else {
      auto processed = canonicalize_port_for_protocol(*init.port, result_protocol_string);
      if (!processed) return fail(processed.error());
      result.port = std::move(*processed);
    }
  }
  // 18.
  if (init.pathname) {
    // 18.1.
    result.pathname = *init.pathname;
    // 18.2. A relative pathname is resolved against the base URL's path.
    if (base_url && !base_url->has_opaque_path && !is_absolute_pathname(*result.pathname, type)) {
      // 18.2.1.–18.2.2.
      const std::string base_url_path = process_base_url_string(base_url->pathname(), type);
      const size_t slash_index = base_url_path.rfind('/');
      // 18.2.3.
      if (slash_index != std::string::npos) {
        result.pathname = base_url_path.substr(0, slash_index + 1) + *result.pathname;
      }
    }
    // 18.3.
    auto processed = process_pathname_for_init(*result.pathname, result_protocol_string, type);
    if (!processed) return fail(processed.error());
    result.pathname = std::move(*processed);
  }
  // 19.
  if (init.search) {
    auto processed = process_for_init(strip_prefix(*init.search, '?'), type, canonicalize_search);
    if (!processed) return fail(processed.error());
    result.search = std::move(*processed);
  }
  // 20.
  if (init.hash) {
    auto processed = process_for_init(strip_prefix(*init.hash, '#'), type, canonicalize_hash);
    if (!processed) return fail(processed.error());
    result.hash = std::move(*processed);
  }
  // 21.
  return result;
}

}  // namespace vc::web::url_pattern
