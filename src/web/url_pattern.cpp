// URL Pattern: creating a pattern from a constructor string or an init, and matching
// (https://urlpattern.spec.whatwg.org/#high-level-operations).
#include "src/web/url_pattern.h"

#include <array>

#include "src/web/url_pattern_internals.h"
#include "src/web/usv_string.h"

namespace vc::web {

namespace url_pattern {

// https://urlpattern.spec.whatwg.org/#compile-a-component
Result<UrlPatternComponent, UrlPatternError> compile_component(std::string_view input,
                                                               EncodingCallback encoding_callback,
                                                               const Options& options) {
  // 1.
  auto part_list = parse_pattern_string(input, options, encoding_callback);
  // Both failure exits in this function come before the component is filled, so a caller gets
  // either a complete component or an error, never a partly built one.
  if (!part_list) return fail(part_list.error());
  // 2.
  RegexpAndNameList generated = generate_regular_expression_and_name_list(*part_list, options);
  // 3.–6. Flags "v", plus "i" when ignoring case; a bad regexp is a TypeError.
  auto regular_expression = compile_regexp(generated.regular_expression, options.ignore_case);
  if (!regular_expression) return fail(regular_expression.error());
  // 7.
  UrlPatternComponent component;
  // The pattern string is generated again from the parsed parts rather than copied from the input,
  // so the getters of UrlPattern can return text that differs from what the caller wrote.
  component.pattern_string = generate_pattern_string(*part_list, options);
  // 8.–9.
  for (const Part& part : *part_list) {
    // Only a part of type kRegexp sets the flag, so a component built solely from fixed text,
    // wildcards or plain named groups leaves it false.
    if (part.type == PartType::kRegexp) component.has_regexp_groups = true;
  }
  // 10.
  component.regular_expression = std::move(*regular_expression);
  // The order of this list must stay that of the capture groups in the generated expression,
  // because create_component_match_result pairs names and values by position alone.
  component.group_name_list = std::move(generated.name_list);
  return component;
}

// https://urlpattern.spec.whatwg.org/#protocol-component-matches-a-special-scheme
bool protocol_component_matches_special_scheme(const UrlPatternComponent& protocol_component) {
  // 1.–3. NOTE: https://url.spec.whatwg.org/#special-scheme lists these six.
  static constexpr std::array<std::string_view, 6> kSpecialSchemeList = {"ftp", "file", "http",
                                                                        "https", "ws", "wss"};
  for (std::string_view scheme : kSpecialSchemeList) {
    // The pattern is run against each scheme instead of being compared as text, so one that can
    // match several schemes counts as special as soon as one fits: "http{s}?" succeeds at "http",
    // "*" already at "ftp", while "data" fits none and gives false. The protocol component must be
    // compiled by now, since its expression is dereferenced.
    if (exec_regexp(*protocol_component.regular_expression, scheme)) return true;
  }
  return false;
}

namespace {

// https://urlpattern.spec.whatwg.org/#hostname-pattern-is-an-ipv6-address
bool hostname_pattern_is_ipv6_address(std::string_view input) {
  // 1.–6. NOTE: the three code points compared are ASCII, so bytes serve.
  if (input.size() < 2) return false;
  if (input[0] == '[') return true;
  // A bracket may also come after an opening group or an escape, as in "{[::1]}" or "\[::1]".
  // Reading input[1] relies on the size check above, which also sends a lone "[" to the ordinary
  // hostname callback.
  return (input[0] == '{' || input[0] == '\\') && input[1] == '[';
}

// Strings reach the algorithms as scalar value strings (USVString): ill-formed UTF-8 is U+FFFD.
UrlPatternInit to_usv_init(const UrlPatternInit& init) {
  UrlPatternInit result;
  auto convert = [](const std::optional<std::string>& value) -> std::optional<std::string> {
    // Absent stays absent instead of turning into an empty string, because later steps tell the
    // two apart: inheritance from the base URL and the "*" default apply only to absent members.
    if (!value) return std::nullopt;
    return to_usv_string(*value);
  };
  result.protocol = convert(init.protocol);
  result.username = convert(init.username);
  result.password = convert(init.password);
  result.hostname = convert(init.hostname);
  result.port = convert(init.port);
  result.pathname = convert(init.pathname);
  result.search = convert(init.search);
  result.hash = convert(init.hash);
  result.base_url = convert(init.base_url);
  return result;
}

// https://urlpattern.spec.whatwg.org/#create-a-component-match-result
UrlPatternComponentResult create_component_match_result(
    const UrlPatternComponent& component, std::string input,
    const std::vector<std::optional<std::string>>& exec_result) {
  // 1.–2.
  UrlPatternComponentResult result;
  result.input = std::move(input);
  // 3.–5. Group i of the regexp holds the value of the name list's entry i - 1.
  for (size_t index = 1; index <= component.group_name_list.size(); ++index) {
    std::optional<std::string> value;
    // Entry 0 of exec_result is the whole match, so groups start at 1. With names {"id"} and
    // exec_result {"/books/7", "7"}, index 1 yields ("id", "7"). If exec_result is shorter than
    // the name list, the remaining names are still listed, with nullopt as their value.
    if (index < exec_result.size()) value = exec_result[index];
    result.groups.emplace_back(component.group_name_list[index - 1], std::move(value));
  }
  // 6.–7.
  return result;
}

}  // namespace
}  // namespace url_pattern

using namespace url_pattern;  // NOLINT: this file implements the public face of url_pattern

// https://urlpattern.spec.whatwg.org/#url-pattern-create
Result<UrlPattern, UrlPatternError> UrlPattern::create(const UrlPatternInput& input,
                                                       const std::optional<std::string>& base_url,
                                                       UrlPatternOptions options) {
  // 1.
  UrlPatternInit init;
  // 2. A constructor string.
  if (const std::string* text = std::get_if<std::string>(&input)) {
    // 2.1.
    auto parsed = parse_constructor_string(to_usv_string(*text));
    if (!parsed) return fail(parsed.error());
    init = std::move(*parsed);
    // 2.2. A relative constructor string needs a base URL.
    if (!base_url && !init.protocol) {
      return pattern_error("invalid pattern \"" + *text +
                           "\": a relative pattern needs a base URL");
    }
    // 2.3.
    if (base_url) init.base_url = to_usv_string(*base_url);
  } else {
    // 3. An init, which carries its own base URL.
    if (base_url) {
      return pattern_error("a base URL cannot be given together with a URLPatternInit");
    }
    // From here on both kinds of input have become one init in scalar value form, with any base
    // URL inside it, so the remaining steps need not know which kind was given.
    init = to_usv_init(std::get<UrlPatternInit>(input));
  }
  // 4.
  auto processed = process_url_pattern_init(init, InitType::kPattern, InitDefaults{});
  if (!processed) return fail(processed.error());
  // A reference, so the "*" defaults and the port adjustment below change the processed init in
  // place, and the compile calls then read the changed values.
  UrlPatternInit& processed_init = *processed;
  // 5. Absent components match anything.
  for (std::optional<std::string>* component :
       {&processed_init.protocol, &processed_init.username, &processed_init.password,
        &processed_init.hostname, &processed_init.port, &processed_init.pathname,
        &processed_init.search, &processed_init.hash}) {
    // An init that gives only the hostname "example.com" ends with "*" in the other seven
    // components. After this loop all eight hold a value, which the dereferences below depend on.
    if (!*component) *component = "*";
  }
  // 6. A special scheme's default port is the same as no port.
  if (is_special_scheme(*processed_init.protocol)) {
    const std::optional<uint16_t> port = default_port(*processed_init.protocol);
    // With protocol "https" and port "443" the port pattern becomes empty, which is what a parsed
    // URL yields, as the URL parser drops a default port. The comparison is on the literal text,
    // so a protocol pattern such as "http{s}?" leaves the port alone. A special scheme without a
    // default port, such as "file", is skipped by the first test.
    if (port && *processed_init.port == std::to_string(*port)) processed_init.port = "";
  }
  // 7.
  UrlPattern url_pattern;
  // Compiles one component into target; a failure names the component and its pattern.
  auto compile = [](std::string_view name, const std::string& pattern, EncodingCallback callback,
                    const Options& compile_options,
                    UrlPatternComponent& target) -> Result<void, UrlPatternError> {
    auto component = compile_component(pattern, callback, compile_options);
    if (!component) {
      return pattern_error("invalid " + std::string(name) + " pattern \"" + pattern +
                           "\": " + component.error().message);
    }
    // The target is written only on success. On failure create returns at once, and the half-built
    // pattern is discarded with it.
    target = std::move(*component);
    return Result<void, UrlPatternError>::ok();
  };
  // 8.–10.
  if (auto r = compile("protocol", *processed_init.protocol, canonicalize_protocol,
                       default_options(), url_pattern.protocol_); !r) {
    // The protocol has to be compiled before the pathname, because the choice of pathname options
    // below runs the compiled protocol expression.
    return fail(r.error());
  }
  if (auto r = compile("username", *processed_init.username, canonicalize_username,
                       default_options(), url_pattern.username_); !r) {
    return fail(r.error());
  }
  if (auto r = compile("password", *processed_init.password, canonicalize_password,
                       default_options(), url_pattern.password_); !r) {
    return fail(r.error());
  }
  // 11.–12.
  const EncodingCallback hostname_callback =
      hostname_pattern_is_ipv6_address(*processed_init.hostname) ? canonicalize_ipv6_hostname
                                                                 : canonicalize_hostname;
  if (auto r = compile("hostname", *processed_init.hostname, hostname_callback,
                       hostname_options(), url_pattern.hostname_); !r) {
    return fail(r.error());
  }
  // 13.
  if (auto r = compile("port", *processed_init.port, canonicalize_port, default_options(),
                       url_pattern.port_); !r) {
    return fail(r.error());
  }
  // 14.
  Options compile_options = default_options();
  // Case folding reaches only pathname, search and hash. The five components compiled above use
  // option sets that never receive the caller's ignore_case.
  compile_options.ignore_case = options.ignore_case;
  // 15.–16. Special schemes get pathname options (segments split at "/").
  Options path_compile_options = compile_options;
  EncodingCallback pathname_callback = canonicalize_opaque_pathname;
  if (protocol_component_matches_special_scheme(url_pattern.protocol_)) {
    path_compile_options = pathname_options();
    // The assignment above replaces the whole option set, including the flag copied from
    // compile_options, so ignore_case has to be set again or special schemes would lose it.
    path_compile_options.ignore_case = options.ignore_case;
    pathname_callback = canonicalize_pathname;
  }
  if (auto r = compile("pathname", *processed_init.pathname, pathname_callback,
                       path_compile_options, url_pattern.pathname_); !r) {
    return fail(r.error());
  }
  // 17.
  if (auto r = compile("search", *processed_init.search, canonicalize_search, compile_options,
                       url_pattern.search_); !r) {
    return fail(r.error());
  }
  // 18.
  if (auto r = compile("hash", *processed_init.hash, canonicalize_hash, compile_options,
                       url_pattern.hash_); !r) {
    return fail(r.error());
  }
  // 19.
  return url_pattern;
}

// https://urlpattern.spec.whatwg.org/#url-pattern-has-regexp-groups
bool UrlPattern::has_regexp_groups() const {
  // 1.–9.
  return protocol_.has_regexp_groups || username_.has_regexp_groups ||
         password_.has_regexp_groups || hostname_.has_regexp_groups || port_.has_regexp_groups ||
         pathname_.has_regexp_groups || search_.has_regexp_groups || hash_.has_regexp_groups;
}

Result<bool, UrlPatternError> UrlPattern::test(const UrlPatternInput& input,
                                               const std::optional<std::string>& base_url) const {
  // https://urlpattern.spec.whatwg.org/#dom-urlpattern-test : 1.–3.
  auto result = exec(input, base_url);
  if (!result) return fail(result.error());
  // Having no match is a successful result holding false; only an error from exec becomes a
  // failure here.
  return result->has_value();
}

Result<std::optional<UrlPatternResult>, UrlPatternError> UrlPattern::exec(
    const UrlPatternInput& input, const std::optional<std::string>& base_url) const {
  // https://urlpattern.spec.whatwg.org/#url-pattern-match step 12.1: an init has no base URL
  // argument (it carries its own).
  if (std::holds_alternative<UrlPatternInit>(input) && base_url) {
    return pattern_error("a base URL cannot be given together with a URLPatternInit");
  }
  return match(&input, nullptr, base_url);
}

// Returns a plain bool because the one error exec can report concerns an init paired with a base
// URL, which cannot arise with a parsed URL.
bool UrlPattern::test(const Url& url) const {
  return match(nullptr, &url, std::nullopt).has_value();
}

// https://urlpattern.spec.whatwg.org/#url-pattern-match : input is either a URLPatternInput or
// an already parsed URL (exactly one of the two is given). The init-with-base-URL error is
// checked by the caller.
std::optional<UrlPatternResult> UrlPattern::match(const UrlPatternInput* input, const Url* url,
                                                  const std::optional<std::string>& base_url) const {
  // 1.–8.
  std::string protocol, username, password, hostname, port, pathname, search, hash;
  // 9.–11.
  UrlPatternResult result;
  if (url != nullptr) {
    result.inputs.emplace_back(url->serialize());
  } else {
    // The input is recorded as the caller passed it, before any scalar value conversion or
    // canonicalisation, so it can differ from the component inputs in the same result.
    result.inputs.push_back(*input);
  }
  const UrlPatternInit* init = input ? std::get_if<UrlPatternInit>(input) : nullptr;
  if (init != nullptr) {
    // 12. An init: canonicalise each component as a URL would have it.
    // 12.1. (checked by exec)
    // 12.2. A component that does not canonicalise matches nothing.
    auto apply_result =
        process_url_pattern_init(to_usv_init(*init), InitType::kUrl,
                                 InitDefaults{"", "", "", "", "", "", "", ""});
    // An invalid component or an unparsable base URL inside the init ends up here as no match,
    // whereas the same failure in create is reported as an error.
    if (!apply_result) return std::nullopt;
    // 12.3.–12.10.
    protocol = apply_result->protocol.value_or("");
    username = apply_result->username.value_or("");
    password = apply_result->password.value_or("");
    hostname = apply_result->hostname.value_or("");
    port = apply_result->port.value_or("");
    pathname = apply_result->pathname.value_or("");
    search = apply_result->search.value_or("");
    hash = apply_result->hash.value_or("");
  } else {
    // 13. A URL, or a string to parse as one.
    std::optional<Url> parsed_url;
    if (url == nullptr) {
      // 13.2. A string, resolved against the base URL if one is given.
      std::optional<Url> base;
      if (base_url) {
        auto parsed_base = parse_url(to_usv_string(*base_url));
        // A base URL that does not parse also counts as no match, so callers cannot tell it from a
        // pattern that simply did not fit.
        if (!parsed_base) return std::nullopt;
        base = std::move(*parsed_base);
        // When a base URL is used, inputs holds two entries: first the string, then the base as
        // given.
        result.inputs.emplace_back(*base_url);
      }
      auto parsed = parse_url(to_usv_string(std::get<std::string>(*input)), base ? &*base : nullptr);
      if (!parsed) return std::nullopt;
      parsed_url = std::move(*parsed);
      // The pointer now refers to parsed_url, which is declared outside this block so that it
      // outlives the copying of the components below.
      url = &*parsed_url;
    }
    // 13.3.–13.11.
    protocol = url->scheme;
    username = url->username;
    password = url->password;
    hostname = url->host ? serialize_host(*url->host) : "";
    port = url->port ? std::to_string(*url->port) : "";
    pathname = url->pathname();
    search = url->query.value_or("");
    hash = url->fragment.value_or("");
  }
  // 14.–22. Match every component; any miss means no match.
  struct ComponentMatch {
    const UrlPatternComponent* component;
    std::string* value;
    UrlPatternComponentResult* result;
  };
  // Each row ties a compiled component to its input value and its slot in the result. The rows
  // point at locals of this function, so neither the strings nor result may be moved before the
  // last loop ends.
  const std::array<ComponentMatch, 8> components = {{
      {&protocol_, &protocol, &result.protocol},
      {&username_, &username, &result.username},
      {&password_, &password, &result.password},
      {&hostname_, &hostname, &result.hostname},
      {&port_, &port, &result.port},
      {&pathname_, &pathname, &result.pathname},
      {&search_, &search, &result.search},
      {&hash_, &hash, &result.hash},
  }};
  std::array<std::vector<std::optional<std::string>>, 8> exec_results;
  for (size_t i = 0; i < components.size(); ++i) {
    auto exec_result = exec_regexp(*components[i].component->regular_expression, *components[i].value);
    // The first miss leaves the function, so later components are not run. Results are built in a
    // second loop, once all eight have matched, because building them moves the input strings
    // away.
    if (!exec_result) return std::nullopt;
    exec_results[i] = std::move(*exec_result);
  }
  // 23.–33.
  for (size_t i = 0; i < components.size(); ++i) {
    *components[i].result = create_component_match_result(
        *components[i].component, std::move(*components[i].value), exec_results[i]);
  }
  return result;
}

}  // namespace vc::web
