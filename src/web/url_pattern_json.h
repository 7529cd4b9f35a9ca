// URL Pattern arguments and results as JSON, the way the JavaScript API takes and gives them:
// the argument list of `new URLPattern(...)`, the argument list of test()/exec(), and exec()'s
// result object. Used by the vc-urlpattern tool and the conformance test, which both speak the
// web-platform-tests data format.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "src/web/result.h"
#include "src/web/url_pattern.h"

namespace vc::web {

// The URLPattern constructor's arguments: (input, baseURL, options) or (input, options).
struct UrlPatternConstructorArguments {
  UrlPatternInput input = UrlPatternInit{};
  std::optional<std::string> base_url;
  UrlPatternOptions options;
  // Set when the arguments cannot select a constructor overload (e.g. [string, options, string]):
  // the JavaScript constructor throws a TypeError with this text.
  std::optional<std::string> type_error;
};

// test()/exec() arguments: (input = {}, baseURL).
struct UrlPatternMatchArguments {
  UrlPatternInput input = UrlPatternInit{};
  std::optional<std::string> base_url;
};

// Reads a JSON array of constructor arguments. Fails with a reason when the JSON is not an array
// of strings and objects of string members (not something a test could mean).
Result<UrlPatternConstructorArguments, std::string> read_url_pattern_constructor_arguments(
    const nlohmann::json& arguments);

// Reads a JSON array of test()/exec() arguments ([], [input], [input, baseURL]).
Result<UrlPatternMatchArguments, std::string> read_url_pattern_match_arguments(
    const nlohmann::json& arguments);

// The init as a JSON object of its present members ("baseURL" for base_url).
nlohmann::json url_pattern_init_to_json(const UrlPatternInit& init);

// exec()'s result: {"inputs": [...], "protocol": {"input", "groups"}, ...}; an unmatched
// optional group is null.
nlohmann::json url_pattern_result_to_json(const UrlPatternResult& result);

// The eight component pattern strings of a pattern, keyed by component name.
nlohmann::json url_pattern_components_to_json(const UrlPattern& pattern);

}  // namespace vc::web
