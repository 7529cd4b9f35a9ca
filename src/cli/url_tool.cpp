// vc-url: the WHATWG URL parser from the command line, for checking it from outside.
//
// Reads JSON lines {"input": str, "base": str|null} on standard input and writes one JSON line
// per input line, in order, flushed at once: {"failure": true, "message": <error text>} or the
// URL object's getters {"href", "origin", "protocol", "username", "password", "host",
// "hostname", "port", "pathname", "search", "hash"}. A base that does not parse makes the result
// a failure with that error's text, as `new URL(input, base)` throws. A line that is not such an
// object gets {"bad_input": <why>} and the tool goes on. Strings are taken as USVStrings: a lone
// surrogate escape ("\ud800") becomes U+FFFD, as in a browser.
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "src/web/url.h"
#include "src/web/usv_string.h"

namespace {

using nlohmann::json;
using vc::web::Url;

json failure(vc::web::UrlError error) {
  return {{"failure", true}, {"message", std::string(vc::web::url_error_text(error))}};
}

json answer(const std::string& line) {
  // NOTE: parsing without exceptions; the reason for a syntax error is then not known.
  const json request =
      json::parse(vc::web::replace_lone_surrogate_escapes(line), nullptr, /*allow_exceptions=*/false);
  if (request.is_discarded()) return {{"bad_input", "not valid JSON"}};
  if (!request.is_object()) return {{"bad_input", "expected an object"}};
  const auto input = request.find("input");
  if (input == request.end() || !input->is_string()) {
    return {{"bad_input", "\"input\" must be a string"}};
  }
  const auto base_member = request.find("base");
  if (base_member != request.end() && !base_member->is_null() && !base_member->is_string()) {
    return {{"bad_input", "\"base\" must be a string or null"}};
  }
  std::optional<Url> base;
  if (base_member != request.end() && base_member->is_string()) {
    auto parsed_base = vc::web::parse_url(base_member->get_ref<const std::string&>());
    if (!parsed_base) return failure(parsed_base.error());
    base = std::move(*parsed_base);
  }
  auto url = vc::web::parse_url(input->get_ref<const std::string&>(), base ? &*base : nullptr);
  if (!url) return failure(url.error());
  return {{"href", url->href()},         {"origin", url->origin()},
          {"protocol", url->protocol()}, {"username", url->username},
          {"password", url->password},   {"host", url->host_text()},
          {"hostname", url->hostname()}, {"port", url->port_text()},
          {"pathname", url->pathname()}, {"search", url->search()},
          {"hash", url->hash()}};
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Replacement of invalid UTF-8 keeps dump() from failing on bytes it cannot write.
    std::cout << answer(line).dump(-1, ' ', false, json::error_handler_t::replace) << '\n'
              << std::flush;
  }
  return 0;
}
