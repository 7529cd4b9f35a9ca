// Runs the web-platform-tests data for URL Pattern (urlpatterntestdata.json, read at test time from
// VC_WPT_DIR, never copied here) with the semantics of its harness, urlpattern/resources/
// urlpatterntests.js: how `pattern` and `inputs` map onto the constructor, test() and exec(), the
// defaulting of expected component strings, and the filling-in of expected exec() results.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/web/url.h"
#include "src/web/url_pattern.h"
#include "src/web/url_pattern_json.h"
#include "src/web/usv_string.h"

namespace vc::web {
namespace {

using nlohmann::json;

// These strings serve as JSON keys in the test data and in the converted results, so they must
// match both exactly. Their order decides which mismatch run_entry reports first.
constexpr std::array<const char*, 8> kComponents = {
    "protocol", "username", "password", "hostname", "port", "pathname", "search", "hash"};

// A file that cannot be opened leaves the text empty. With exceptions turned off, parsing that or
// malformed JSON gives a discarded value, which the test catches with its is_array check.
json read_test_data() {
  std::ifstream in(std::string(VC_WPT_DIR) + "/urlpatterntestdata.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // The harness sees USVStrings: a lone surrogate in the data reaches URLPattern as U+FFFD.
  return json::parse(replace_lone_surrogate_escapes(text.str()), nullptr, false);
}

// The base URL's value of a component as the harness reads it from a URL object: protocol
// without ":", search and hash without "?" / "#".
std::string base_url_component(const Url& base, std::string_view component) {
  // Drops at most one c from the front and one from the back: "https:" gives "https" and "?q=1"
  // gives "q=1". An empty value stays empty.
  auto strip = [](std::string value, char c) {
    if (!value.empty() && value.front() == c) value.erase(0, 1);
    if (!value.empty() && value.back() == c) value.pop_back();
    return value;
  };
  if (component == "protocol") return strip(base.protocol(), ':');
  if (component == "hostname") return base.hostname();
  if (component == "port") return base.port_text();
  if (component == "pathname") return base.pathname();
  if (component == "search") return strip(base.search(), '?');
  // Any name not handled above ends here, so callers must keep username and password out, as
  // expected_components does.
  return strip(base.hash(), '#');
}

// Whether the init names a component less specific than component (protocol, hostname, port,
// pathname, search, hash; username and password have none).
bool earlier_component_in_init(const json& init, std::string_view component) {
  static constexpr std::array<const char*, 6> kSpecificityOrder = {
      "protocol", "hostname", "port", "pathname", "search", "hash"};
  // The walk stops at the component itself, so only those before it count. With just hostname in
  // the init, port gives true, while protocol and hostname give false.
  for (const char* earlier : kSpecificityOrder) {
    if (component == earlier) return false;
    if (init.contains(earlier)) return true;
  }
  return false;  // username, password
}

// The component strings the harness expects: expected_obj's, or else its defaults.
json expected_components(const json& entry) {
  const json& pattern = entry["pattern"];
  const json expected_obj = entry.contains("expected_obj") ? entry["expected_obj"] : json::object();
  // Stays empty when no base is given or it does not parse; components that would have inherited
  // from it then fall through to "*".
  std::optional<Url> base;
  // The base comes either from the init object's baseURL or from a string as second constructor
  // argument; the first form wins.
  if (!pattern.empty() && pattern[0].is_object() && pattern[0].contains("baseURL")) {
    if (auto parsed = parse_url(pattern[0]["baseURL"].get<std::string>())) base = *parsed;
  } else if (pattern.size() > 1 && pattern[1].is_string()) {
    if (auto parsed = parse_url(pattern[1].get<std::string>())) base = *parsed;
  }
  const json exactly_empty = entry.value("exactly_empty_components", json::array());
  const bool init_pattern = !pattern.empty() && pattern[0].is_object();
  json result = json::object();
  // The order of the branches is the precedence. For an init with pathname "/foo" and a base of
  // scheme https and host a.test, protocol and hostname come from the base, pathname is "/foo",
  // and search and hash are "*" because pathname precedes them.
  for (const char* component : kComponents) {
    const bool in_init = init_pattern && pattern[0].contains(component);
    if (expected_obj.contains(component)) {
      result[component] = expected_obj[component];
    } else if (std::find(exactly_empty.begin(), exactly_empty.end(), component) !=
               exactly_empty.end()) {
      result[component] = "";
    } else if (in_init && !pattern[0][component].get<std::string>().empty()) {
      result[component] = pattern[0][component];
    } else if (init_pattern && earlier_component_in_init(pattern[0], component)) {
      result[component] = "*";
    } else if (base && std::string_view(component) != "username" &&
               std::string_view(component) != "password") {
      result[component] = base_url_component(*base, component);
    } else {
      result[component] = "*";
    }
  }
  return result;
}

// The exec() result the harness expects, with missing components filled in.
json expected_exec_result(const json& entry) {
  json expected = entry["expected_match"];
  json exactly_empty = entry.value("exactly_empty_components", json::array());
  for (const char* component : kComponents) {
    if (expected.contains(component)) continue;
    json groups = json::object();
    // A component left out of the expectation is taken to have matched the wildcard against an
    // empty input, which captures "" as group "0". One listed as exactly empty has no wildcard,
    // hence no group.
    if (std::find(exactly_empty.begin(), exactly_empty.end(), component) == exactly_empty.end()) {
      groups["0"] = "";
    }
    expected[component] = json{{"input", ""}, {"groups", groups}};
  }
  if (!expected.contains("inputs")) {
    json inputs = entry.value("inputs", json::array());
    // Calling with no inputs is expected to be reported as one empty init object, [{}].
    expected["inputs"] = inputs.empty() ? json::array({json::object()}) : inputs;
  }
  return expected;
}

// Init inputs are compared on their eight component keys only.
json comparable_inputs(const json& inputs) {
  // Dropping other keys, such as baseURL, keeps them from causing a mismatch: an init with
  // pathname and baseURL is reduced to pathname alone. String inputs pass through unchanged.
  json result = json::array();
  for (const json& input : inputs) {
    if (!input.is_object()) {
      result.push_back(input);
      continue;
    }
    json init = json::object();
    for (const char* component : kComponents) {
      if (input.contains(component)) init[component] = input[component];
    }
    result.push_back(init);
  }
  return result;
}

// Runs one entry; returns "" when it passes, else what differed.
std::string run_entry(const json& entry) {
  auto constructor_arguments = read_url_pattern_constructor_arguments(entry["pattern"]);
  // Arguments that cannot be read fail the entry even if it expects a constructor error;
  // type_error, handled below, is what counts as the constructor throwing.
  if (!constructor_arguments) return "unreadable pattern: " + constructor_arguments.error();
  const bool expect_constructor_error =
      entry.contains("expected_obj") && entry["expected_obj"] == "error";
  // Stays empty when type_error is set, since create is then not called. Otherwise it holds either
  // the pattern or the error from create.
  std::optional<Result<UrlPattern, UrlPatternError>> pattern;
  if (!constructor_arguments->type_error) {
    pattern.emplace(UrlPattern::create(constructor_arguments->input,
                                       constructor_arguments->base_url,
                                       constructor_arguments->options));
  }
  const bool constructor_failed = !pattern || !pattern->has_value();
  if (expect_constructor_error) {
    return constructor_failed ? "" : "constructor did not fail";
  }
  if (constructor_failed) {
    // An empty pattern implies that type_error is set, which makes it valid to dereference here.
    return "constructor failed: " + (pattern ? (*pattern).error().message
                                             : *constructor_arguments->type_error);
  }
  const UrlPattern& url_pattern = pattern->value();

  const json components = url_pattern_components_to_json(url_pattern);
  // Entries expecting "error" have already returned, so expected_obj, if present, gives component
  // strings here.
  const json expected = expected_components(entry);
  for (const char* component : kComponents) {
    if (components[component] != expected[component]) {
      return std::string(component) + " is " + components[component].dump() + ", expected " +
             expected[component].dump();
    }
  }

  auto match_arguments = read_url_pattern_match_arguments(entry.value("inputs", json::array()));
  if (!match_arguments) return "unreadable inputs: " + match_arguments.error();
  // test() and exec() get the same arguments because their outcomes must agree: both fail, both
  // find no match, or both match.
  auto test_result = url_pattern.test(match_arguments->input, match_arguments->base_url);
  auto exec_result = url_pattern.exec(match_arguments->input, match_arguments->base_url);
  const json& expected_match = entry["expected_match"];
  if (expected_match == "error") {
    return !test_result && !exec_result ? "" : "test()/exec() did not fail";
  }
  if (!test_result || !exec_result) return "test()/exec() failed: " + exec_result.error().message;
  // Two layers are told apart here: the outer result says whether the call succeeded, the inner
  // value whether anything matched. A null expectation needs successful calls, with false from
  // test() and an empty optional from exec().
  if (expected_match.is_null()) {
    if (*test_result || exec_result->has_value()) return "matched, expected no match";
    return "";
  }
  if (!*test_result || !exec_result->has_value()) return "did not match";
  json actual = url_pattern_result_to_json(**exec_result);
  json wanted = expected_exec_result(entry);
  // Both sides go through the same reduction, after expected_exec_result has filled in any missing
  // inputs.
  actual["inputs"] = comparable_inputs(actual["inputs"]);
  wanted["inputs"] = comparable_inputs(wanted["inputs"]);
  if (actual != wanted) return "exec() gave " + actual.dump() + ", expected " + wanted.dump();
  return "";
}

TEST(UrlPatternConformanceTest, UrlPatternTestData) {
  const json data = read_test_data();
  // The assertion ends the test here, so the loop never runs over a discarded value.
  ASSERT_TRUE(data.is_array()) << "cannot read " << VC_WPT_DIR << "/urlpatterntestdata.json";
  size_t total = 0;
  std::vector<std::string> failures;
  for (size_t index = 0; index < data.size(); ++index) {
    const json& entry = data[index];
    if (!entry.is_object()) continue;  // a comment
    ++total;
    // Failures are collected instead of stopping at the first, so one run lists them all. The
    // index counts comment entries too and so gives the position in the data array, while total
    // leaves them out.
    if (std::string why = run_entry(entry); !why.empty()) {
      failures.push_back("#" + std::to_string(index) + " " + entry["pattern"].dump() + " " +
                         entry.value("inputs", json::array()).dump() + ": " + why);
    }
  }
  std::cout << "urlpatterntestdata.json: " << total - failures.size() << "/" << total
            << " passed\n";
  for (const std::string& failure : failures) std::cout << "  FAIL " << failure << "\n";
  EXPECT_TRUE(failures.empty()) << failures.size() << " entries failed (listed above)";
}

}  // namespace
}  // namespace vc::web
