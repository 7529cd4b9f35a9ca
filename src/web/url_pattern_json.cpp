// URL Pattern arguments and results as JSON (see url_pattern_json.h). No exceptions: every value
// is type-checked before it is read.
#include "src/web/url_pattern_json.h"

#include <array>
#include <utility>

namespace vc::web {

namespace {

using nlohmann::json;

// Ties a JSON key to the UrlPatternInit field it stands for through a pointer to member, so
// read_input and url_pattern_init_to_json work from one table and cannot drift apart.
struct InitMember {
  const char* key;
  std::optional<std::string> UrlPatternInit::*member;
};

// The array size must match the number of entries: with fewer entries than the size, the rest
// would hold null keys, which the string comparison in read_input cannot take.
constexpr std::array<InitMember, 9> kInitMembers = {{
    {"protocol", &UrlPatternInit::protocol},
    {"username", &UrlPatternInit::username},
    {"password", &UrlPatternInit::password},
    {"hostname", &UrlPatternInit::hostname},
    {"port", &UrlPatternInit::port},
    {"pathname", &UrlPatternInit::pathname},
    {"search", &UrlPatternInit::search},
    {"hash", &UrlPatternInit::hash},
    {"baseURL", &UrlPatternInit::base_url},
}};

// The JSON type picks the alternative: a string is kept as text, an object becomes a
// UrlPatternInit. For example {"pathname": "/a", "x": 1} sets pathname alone and ignores "x",
// while {"pathname": 1} fails.
Result<UrlPatternInput, std::string> read_input(const json& value) {
  if (value.is_string()) return UrlPatternInput(value.get_ref<const std::string&>());
  if (!value.is_object()) return fail(std::string("an input must be a string or an object"));
  UrlPatternInit init;
  for (const auto& [key, member_value] : value.items()) {
    const InitMember* found = nullptr;
    for (const InitMember& member : kInitMembers) {
      if (key == member.key) found = &member;
    }
    // NOTE: like a WebIDL dictionary, unknown members are ignored.
    if (found == nullptr) continue;
    // The type is checked after the lookup, so it binds known keys only. A null fails here too: a
    // member is made absent by leaving it out, whereas "" is stored as a present, empty value.
    if (!member_value.is_string()) return fail("init member \"" + key + "\" must be a string");
    init.*(found->member) = member_value.get_ref<const std::string&>();
  }
  return UrlPatternInput(std::move(init));
}

// Callers make sure value is an object first. On other JSON types find returns end(), so a wrong
// argument would quietly give the default options.
Result<UrlPatternOptions, std::string> read_options(const json& value) {
  UrlPatternOptions options;
  if (auto it = value.find("ignoreCase"); it != value.end()) {
    if (!it->is_boolean()) return fail(std::string("\"ignoreCase\" must be a boolean"));
    options.ignore_case = it->get<bool>();
  }
  return options;
}

json component_result_to_json(const UrlPatternComponentResult& result) {
  json groups = json::object();
  for (const auto& [name, value] : result.groups) {
    // A group without a value becomes null, which keeps it distinct from a group that matched the
    // empty string. Both branches are wrapped in json because the conditional needs a common type.
    groups[name] = value ? json(*value) : json(nullptr);
  }
  return json{{"input", result.input}, {"groups", std::move(groups)}};
}

// Checks that arguments (the JSON member named member) is an array of at most max_count values
// and reads its first value, the input, into input; an empty array leaves input as it is ({}).
Result<void, std::string> read_first_argument(const json& arguments, const char* member,
                                              size_t max_count, UrlPatternInput& input) {
  // Both callers index into arguments afterwards and rely on this check for the array type and the
  // upper bound on its size.
  if (!arguments.is_array() || arguments.size() > max_count) {
    return fail("\"" + std::string(member) + "\" must be an array of at most " +
                std::to_string(max_count) + " arguments");
  }
  if (arguments.empty()) return Result<void, std::string>::ok();
  auto first = read_input(arguments[0]);
  if (!first) return fail(first.error());
  input = std::move(*first);
  return Result<void, std::string>::ok();
}

}  // namespace

Result<UrlPatternConstructorArguments, std::string> read_url_pattern_constructor_arguments(
    const json& arguments) {
  UrlPatternConstructorArguments result;
  if (auto read = read_first_argument(arguments, "pattern", 3, result.input); !read) {
    return fail(read.error());
  }
  // Indexing a const json array past its end is undefined, so zero or one argument must return
  // before arguments[1] is read.
  if (arguments.size() <= 1) return result;
  const json& second = arguments[1];
  if (second.is_string()) {
    // (input, baseURL, options?)
    result.base_url = second.get<std::string>();
    if (arguments.size() == 3) {
      if (!arguments[2].is_object()) return fail(std::string("options must be an object"));
      auto options = read_options(arguments[2]);
      if (!options) return fail(options.error());
      result.options = *options;
    }
    return result;
  }
  if (!second.is_object()) return fail(std::string("the second argument must be a string or an object"));
  auto options = read_options(second);
  if (!options) return fail(options.error());
  result.options = *options;
  // The third value is not inspected, whatever its type, and the options read from the second stay
  // in the result beside type_error.
  if (arguments.size() == 3) {
    // NOTE: three arguments select (input, baseURL, options); an options object in the middle
    // and a string at the end cannot convert, so JavaScript throws a TypeError.
    result.type_error = "the options must be the last argument";
  }
  return result;
}

Result<UrlPatternMatchArguments, std::string> read_url_pattern_match_arguments(
    const json& arguments) {
  UrlPatternMatchArguments result;
  if (auto read = read_first_argument(arguments, "inputs", 2, result.input); !read) {
    return fail(read.error());
  }
  // The size is at most 2 here, so this covers every call with a base URL. An explicit null is an
  // error, not an absent base URL.
  if (arguments.size() == 2) {
    if (!arguments[1].is_string()) return fail(std::string("the base URL must be a string"));
    result.base_url = arguments[1].get<std::string>();
  }
  return result;
}

// Absent fields are left out and empty ones are written as "", so read_input can rebuild the same
// init from this output.
json url_pattern_init_to_json(const UrlPatternInit& init) {
  json result = json::object();
  for (const InitMember& member : kInitMembers) {
    if (const auto& value = init.*(member.member)) result[member.key] = *value;
  }
  return result;
}

json url_pattern_result_to_json(const UrlPatternResult& result) {
  json inputs = json::array();
  for (const UrlPatternInput& input : result.inputs) {
    if (const auto* text = std::get_if<std::string>(&input)) {
      inputs.push_back(*text);
    } else {
      // std::get throws if the variant holds another type, so a new alternative of UrlPatternInput
      // would need its own branch.
      inputs.push_back(url_pattern_init_to_json(std::get<UrlPatternInit>(input)));
    }
  }
  return json{{"inputs", std::move(inputs)},
              {"protocol", component_result_to_json(result.protocol)},
              {"username", component_result_to_json(result.username)},
              {"password", component_result_to_json(result.password)},
              {"hostname", component_result_to_json(result.hostname)},
              {"port", component_result_to_json(result.port)},
              {"pathname", component_result_to_json(result.pathname)},
              {"search", component_result_to_json(result.search)},
              {"hash", component_result_to_json(result.hash)}};
}

// All eight keys are written without a presence test, unlike in url_pattern_init_to_json, and each
// holds the plain accessor value instead of a nested match result.
json url_pattern_components_to_json(const UrlPattern& pattern) {
  return json{{"protocol", pattern.protocol()}, {"username", pattern.username()},
              {"password", pattern.password()}, {"hostname", pattern.hostname()},
              {"port", pattern.port()},         {"pathname", pattern.pathname()},
              {"search", pattern.search()},     {"hash", pattern.hash()}};
}

}  // namespace vc::web
