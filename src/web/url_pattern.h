// WHATWG URL Pattern (reference: the URL Pattern Living Standard, revision 2025-09, whose Bikeshed
// source is in ../shared/reference/): constructor strings and init dictionaries with a base URL,
// the tokenizer, the pattern parser, named groups, modifiers, custom regexp groups, ignoreCase,
// component canonicalisation, test and exec with groups, and the "has regexp groups" flag.
//
// Hand-written, because Debian has no C++ library that implements URL Pattern. The origin checks
// of the permission table match page addresses against URL patterns, so the matcher must follow
// the standard, not a look-alike glob.
//
// Regular expressions: the standard compiles each component to a JavaScript regular expression
// with the "v" flag. We compile it once, when the pattern is created, with PCRE2 in UTF mode. The
// regexp text of custom groups is translated from JavaScript syntax to PCRE2 syntax first, so
// that JavaScript's meaning of ".", "\d", "\w", "\s", "$" and of "v"-mode class set operations is
// kept, and so that PCRE2-only syntax ("(?R)", "\H", ...) is rejected as JavaScript would.
//
// Not implemented: the WebIDL "URLPatternCompatible" entry points (callers build a pattern
// themselves); variable-length lookbehind in custom regexps (PCRE2 10.42 rejects it, JavaScript
// accepts it).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "src/web/result.h"
#include "src/web/url.h"

namespace vc::web {

// Why a pattern could not be built or an input could not be matched. NOTE: one kind is enough:
// every such failure is a TypeError in the standard, and callers only show or log it; the message
// says what was wrong (e.g. "invalid pattern: duplicate group name \"id\"").
struct UrlPatternError {
  std::string message;
};

// https://urlpattern.spec.whatwg.org/#dictdef-urlpatterninit : every member may be absent, which
// is not the same as empty (an absent component becomes "*", an empty one matches only "").
struct UrlPatternInit {
  std::optional<std::string> protocol;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> hostname;
  std::optional<std::string> port;
  std::optional<std::string> pathname;
  std::optional<std::string> search;
  std::optional<std::string> hash;
  std::optional<std::string> base_url;

  bool operator==(const UrlPatternInit&) const = default;
};

// https://urlpattern.spec.whatwg.org/#dictdef-urlpatternoptions
struct UrlPatternOptions {
  // Initially false: matching is case-sensitive.
  bool ignore_case = false;
};

// https://urlpattern.spec.whatwg.org/#typedefdef-urlpatterninput : a constructor string (or URL
// string, for matching) or an init dictionary. Strings are UTF-8; invalid sequences count as U+FFFD.
using UrlPatternInput = std::variant<std::string, UrlPatternInit>;

// https://urlpattern.spec.whatwg.org/#dictdef-urlpatterncomponentresult
struct UrlPatternComponentResult {
  std::string input;
  // Group name -> matched text, in the order of the groups in the pattern; nullopt where an
  // optional group did not take part in the match (JavaScript's undefined).
  std::vector<std::pair<std::string, std::optional<std::string>>> groups;
};

// https://urlpattern.spec.whatwg.org/#dictdef-urlpatternresult
struct UrlPatternResult {
  std::vector<UrlPatternInput> inputs;
  UrlPatternComponentResult protocol;
  UrlPatternComponentResult username;
  UrlPatternComponentResult password;
  UrlPatternComponentResult hostname;
  UrlPatternComponentResult port;
  UrlPatternComponentResult pathname;
  UrlPatternComponentResult search;
  UrlPatternComponentResult hash;
};

// A compiled regular expression (PCRE2), shared read-only between copies of a pattern.
class CompiledRegexp;

// https://urlpattern.spec.whatwg.org/#component
struct UrlPatternComponent {
  // https://urlpattern.spec.whatwg.org/#component-pattern-string : a well formed pattern string.
  std::string pattern_string;
  // https://urlpattern.spec.whatwg.org/#component-regular-expression
  std::shared_ptr<const CompiledRegexp> regular_expression;
  // https://urlpattern.spec.whatwg.org/#component-group-name-list
  std::vector<std::string> group_name_list;
  // https://urlpattern.spec.whatwg.org/#component-has-regexp-groups
  bool has_regexp_groups = false;
};

// https://urlpattern.spec.whatwg.org/#url-pattern
//
// Immutable once created: any number of threads may call test() and exec() on one pattern at
// once (each call makes its own match data).
class UrlPattern {
 public:
  // https://urlpattern.spec.whatwg.org/#url-pattern-create : input is a constructor string (which
  // needs a base URL unless it names a protocol) or an init; base_url only goes with a string.
  // Fails with a message on any bad pattern, never crashes.
  static Result<UrlPattern, UrlPatternError> create(const UrlPatternInput& input,
                                                    const std::optional<std::string>& base_url,
                                                    UrlPatternOptions options = {});
  static Result<UrlPattern, UrlPatternError> create(const UrlPatternInput& input,
                                                    UrlPatternOptions options = {}) {
    return create(input, std::nullopt, options);
  }

  // The components' pattern strings (the URLPattern object's getters).
  const std::string& protocol() const { return protocol_.pattern_string; }
  const std::string& username() const { return username_.pattern_string; }
  const std::string& password() const { return password_.pattern_string; }
  const std::string& hostname() const { return hostname_.pattern_string; }
  const std::string& port() const { return port_.pattern_string; }
  const std::string& pathname() const { return pathname_.pattern_string; }
  const std::string& search() const { return search_.pattern_string; }
  const std::string& hash() const { return hash_.pattern_string; }

  // https://urlpattern.spec.whatwg.org/#url-pattern-has-regexp-groups
  bool has_regexp_groups() const;

  // test(input, baseURL): fails only where the standard throws (an init together with a base
  // URL); an input that does not parse as a URL simply does not match.
  Result<bool, UrlPatternError> test(const UrlPatternInput& input,
                                     const std::optional<std::string>& base_url = std::nullopt) const;
  // exec(input, baseURL): nullopt when the input does not match.
  Result<std::optional<UrlPatternResult>, UrlPatternError> exec(
      const UrlPatternInput& input, const std::optional<std::string>& base_url = std::nullopt) const;

  // https://urlpattern.spec.whatwg.org/#url-pattern-match with an already parsed URL.
  bool test(const Url& url) const;

 private:
  UrlPattern() = default;
  std::optional<UrlPatternResult> match(const UrlPatternInput* input, const Url* url,
                                        const std::optional<std::string>& base_url) const;

  UrlPatternComponent protocol_;
  UrlPatternComponent username_;
  UrlPatternComponent password_;
  UrlPatternComponent hostname_;
  UrlPatternComponent port_;
  UrlPatternComponent pathname_;
  UrlPatternComponent search_;
  UrlPatternComponent hash_;
};

// https://urlpattern.spec.whatwg.org/#parse-a-constructor-string : splits a constructor string
// into an init without canonicalising it, so that a caller can adjust components (for example
// widen an empty search to "*") before UrlPattern::create. The lenient tokenizer used here never
// fails; the parse fails only when the protocol part, which it compiles to learn whether it
// matches a special scheme, is not a valid pattern (e.g. "(café)://x").
Result<UrlPatternInit, UrlPatternError> parse_constructor_string(std::string_view input);

}  // namespace vc::web
