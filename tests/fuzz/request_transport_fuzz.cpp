// Fuzzes the request transport's reading of a custom-scheme request. The input is the method on
// the first line, the address on the second, then "Name: value" header lines up to an empty line,
// then the body. Reading must never crash; every response must carry the access-control headers
// and one of the three statuses; an accepted call must hold what its headers said.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "services/bridge/header_values.h"
#include "services/bridge/request_transport.h"
#include "src/web/usv_string.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

std::string_view take_line(std::string_view& rest) {
  const size_t end = rest.find('\n');
  std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  return line;
}

void check_response(const vc::shell::SchemeResponse& response) {
  check(response.status == 200 || response.status == 405 || response.status == 500);
  check(vc::shell::find_header(response.headers, "access-control-allow-origin") != nullptr);
  check(vc::shell::find_header(response.headers, "access-control-expose-headers") != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  vc::shell::SchemeRequest request;
  request.method = std::string(take_line(rest));
  request.uri = std::string(take_line(rest));
  while (!rest.empty()) {
    const std::string_view line = take_line(rest);
    if (line.empty()) break;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view value = line.substr(colon + 1);
    if (value.starts_with(' ')) value.remove_prefix(1);
    request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  request.body.assign(rest.begin(), rest.end());
  const vc::shell::HeaderList sent_headers = request.headers;

  auto outcome = vc::services::bridge::read_scheme_request(request, "main");
  if (const auto* response = std::get_if<vc::shell::SchemeResponse>(&outcome)) {
    check_response(*response);
    check(vc::web::is_valid_utf8(std::string_view(
        reinterpret_cast<const char*>(response->body.data()), response->body.size())));
    return 0;
  }
  const auto& call = std::get<vc::shell::CallRequest>(outcome);
  check(request.method == "POST");
  check(vc::web::is_valid_utf8(call.command));
  check(call.headers == sent_headers);
  const std::string* callback = vc::shell::find_header(call.headers, "Cove-Callback");
  check(callback != nullptr &&
        vc::services::bridge::parse_decimal(*callback, UINT32_MAX) == call.callback);
  if (const auto* json = std::get_if<vc::web::Json>(&call.body)) {
    (void)json->dump(-1, ' ', false, vc::web::Json::error_handler_t::strict);
  }
  check_response(vc::services::bridge::answer_response(vc::shell::Answer::json(call.command)));
  return 0;
}
