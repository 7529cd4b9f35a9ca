// vc-urlpattern: checks the URL Pattern implementation from outside. Reads JSON lines on standard
// input, {"pattern": [...], "inputs": [...]}, and writes exactly one JSON line per input line, in
// order, flushed per line:
//   {"error": true, "message": ...}                       the constructor throws
//   {"components": {...}, "has_regexp_groups": bool, "test": bool, "exec": null | {...}}
//   {"components": {...}, "test_error": true, "message": ...}   test()/exec() throws
//   {"bad_input": "<why>"}                                 the line is not such an object
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "src/web/url_pattern.h"
#include "src/web/url_pattern_json.h"
#include "src/web/usv_string.h"

namespace {

using nlohmann::json;
using namespace vc::web;

json answer(const std::string& line) {
  // Lone surrogate escapes become U+FFFD, as a browser's USVString conversion does.
  const json request =
      json::parse(replace_lone_surrogate_escapes(line), nullptr, /*allow_exceptions=*/false);
  if (request.is_discarded()) return json{{"bad_input", "not valid JSON"}};
  if (!request.is_object()) return json{{"bad_input", "not a JSON object"}};
  const auto pattern_member = request.find("pattern");
  if (pattern_member == request.end()) return json{{"bad_input", "no \"pattern\" member"}};
  auto constructor_arguments = read_url_pattern_constructor_arguments(*pattern_member);
  if (!constructor_arguments) return json{{"bad_input", constructor_arguments.error()}};
  json match_json = json::array();
  if (auto inputs_member = request.find("inputs"); inputs_member != request.end()) {
    match_json = *inputs_member;
  }
  auto match_arguments = read_url_pattern_match_arguments(match_json);
  if (!match_arguments) return json{{"bad_input", match_arguments.error()}};

  if (constructor_arguments->type_error) {
    return json{{"error", true}, {"message", *constructor_arguments->type_error}};
  }
  auto pattern = UrlPattern::create(constructor_arguments->input, constructor_arguments->base_url,
                                    constructor_arguments->options);
  if (!pattern) return json{{"error", true}, {"message", pattern.error().message}};

  json output{{"components", url_pattern_components_to_json(*pattern)}};
  auto result = pattern->exec(match_arguments->input, match_arguments->base_url);
  if (!result) {
    output["test_error"] = true;
    output["message"] = result.error().message;
    return output;
  }
  output["has_regexp_groups"] = pattern->has_regexp_groups();
  output["test"] = result->has_value();
  output["exec"] = *result ? url_pattern_result_to_json(**result) : json(nullptr);
  return output;
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::cout << answer(line).dump(-1, ' ', false, json::error_handler_t::replace) << '\n'
              << std::flush;
  }
  return 0;
}
