// Fuzz target for the WHATWG URL parser. The input is "<url>\n<base>" (no newline: no base).
// Besides crashes and sanitizer reports it checks what must hold for every successful parse:
// the result is ASCII, its serialisation parses back to the same serialisation, the getters
// agree with the record, and a state-override parse on a copy never crashes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "src/web/url.h"

namespace {

using vc::web::ParserState;
using vc::web::Url;

void check(bool condition, const char* what, std::string_view detail) {
  if (condition) return;
  std::fprintf(stderr, "url_parser_fuzz: %s: <%.*s>\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

void check_parsed(const Url& url) {
  const std::string href = url.href();
  check(is_ascii(href), "href is not ASCII", href);
  check(!url.scheme.empty(), "empty scheme", href);
  check(!url.is_special() || (url.host.has_value() && !url.has_opaque_path),
        "special URL without host or with an opaque path", href);
  check(href.starts_with(url.protocol()), "href does not start with the protocol", href);
  check(href.starts_with(url.serialize(/*exclude_fragment=*/true)),
        "href does not start with its fragment-less form", href);
  check(href.ends_with(url.hash()), "href does not end with the hash", href);
  check(url.host.has_value() || url.hostname().empty(), "hostname without a host", href);
  check(url.port_text().empty() || url.host_text().ends_with(":" + url.port_text()),
        "host getter without the port", href);
  check(!url.port || url.port != vc::web::default_port(url.scheme), "default port kept", href);
  (void)url.origin();
  (void)url.pathname();
  (void)url.search();

  // The serialisation is a fixed point of parse + serialise.
  auto again = vc::web::parse_url(href);
  check(again.has_value(), "href does not parse again", href);
  check(again->href() == href, "href changes when parsed again", href);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t newline = text.find('\n');
  const std::string_view input = text.substr(0, newline);

  std::optional<Url> base;
  if (newline != std::string_view::npos) {
    auto parsed_base = vc::web::parse_url(text.substr(newline + 1));
    if (parsed_base) {
      check_parsed(*parsed_base);
      base = std::move(*parsed_base);
    }
  }

  auto url = vc::web::parse_url(input, base ? &*base : nullptr);
  if (!url) {
    check(!vc::web::url_error_text(url.error()).empty(), "failure without a text", input);
    return 0;
  }
  check_parsed(*url);

  // The setters' entry points on a copy: they may fail or do nothing, but must not crash.
  for (ParserState state : {ParserState::kSchemeStart, ParserState::kHost, ParserState::kHostname,
                            ParserState::kPort, ParserState::kPathStart, ParserState::kQuery,
                            ParserState::kFragment}) {
    Url copy = *url;
    if (state == ParserState::kPathStart) {
      if (copy.has_opaque_path) continue;  // the pathname setter returns early on these
      copy.path.clear();
    }
    if (state == ParserState::kQuery) copy.query.emplace();
    if (state == ParserState::kFragment) copy.fragment.emplace();
    (void)vc::web::parse_url_with_override(input, copy, state);
    (void)copy.href();
  }
  return 0;
}
