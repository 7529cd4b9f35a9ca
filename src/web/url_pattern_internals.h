// URL Pattern internals shared by the url_pattern_*.cpp files: the tokenizer, the pattern parser,
// the part list and what is generated from it (regular expression, pattern string), the encoding
// callbacks (canonicalisation) and the regular-expression compiler. Not part of the public API;
// see url_pattern.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "src/web/result.h"
#include "src/web/url_pattern.h"

namespace vc::web::url_pattern {

// Builds the error of a bad pattern (TypeError in the standard).
inline Failure<UrlPatternError> pattern_error(std::string message) {
  return fail(UrlPatternError{std::move(message)});
}

// UTF-8 <-> code points. Invalid UTF-8 decodes to U+FFFD (strings are USVStrings in the standard).
std::u32string decode_utf8(std::string_view input);
std::string encode_utf8(std::u32string_view input);

// https://urlpattern.spec.whatwg.org/#token-type
enum class TokenType {
  kOpen,           // "{"
  kClose,          // "}"
  kRegexp,         // "(<regular expression>)"
  kName,           // ":<name>"
  kChar,           // a code point without special meaning
  kEscapedChar,    // "\<char>"
  kOtherModifier,  // "?" or "+"
  kAsterisk,       // "*"
  kEnd,            // the end of the pattern string
  kInvalidChar,    // a code point that is invalid in the pattern (lenient policy only)
};

// https://urlpattern.spec.whatwg.org/#token
struct Token {
  // https://urlpattern.spec.whatwg.org/#token-type : initially "invalid-char".
  TokenType type = TokenType::kInvalidChar;
  // https://urlpattern.spec.whatwg.org/#token-index : position (in code points) of the first code
  // point the token stands for, initially 0.
  size_t index = 0;
  // https://urlpattern.spec.whatwg.org/#token-value : the code points it stands for (UTF-8),
  // initially "".
  std::string value;
};

// https://urlpattern.spec.whatwg.org/#tokenize-policy
enum class TokenizePolicy { kStrict, kLenient };

// https://urlpattern.spec.whatwg.org/#tokenize : fails only under the strict policy.
Result<std::vector<Token>, UrlPatternError> tokenize(std::u32string_view input,
                                                     TokenizePolicy policy);

// https://urlpattern.spec.whatwg.org/#is-a-valid-name-code-point
bool is_valid_name_code_point(char32_t code_point, bool first);

// https://urlpattern.spec.whatwg.org/#part-type
enum class PartType { kFixedText, kRegexp, kSegmentWildcard, kFullWildcard };

// https://urlpattern.spec.whatwg.org/#part-modifier
enum class PartModifier { kNone, kOptional, kZeroOrMore, kOneOrMore };

// https://urlpattern.spec.whatwg.org/#part
struct Part {
  PartType type = PartType::kFixedText;
  std::string value;
  PartModifier modifier = PartModifier::kNone;
  // Initially "".
  std::string name;
  // Initially "".
  std::string prefix;
  // Initially "".
  std::string suffix;
};

// https://urlpattern.spec.whatwg.org/#options
struct Options {
  // One ASCII code point or "" (the segment separator, e.g. "/" for pathnames).
  std::string delimiter_code_point;
  // One ASCII code point or "" (the automatic prefix of a group, e.g. "/" for pathnames).
  std::string prefix_code_point;
  // Initially false.
  bool ignore_case = false;
};

// https://urlpattern.spec.whatwg.org/#default-options and its two siblings.
inline Options default_options() { return {"", "", false}; }
inline Options hostname_options() { return {".", "", false}; }
inline Options pathname_options() { return {"/", "/", false}; }

// https://urlpattern.spec.whatwg.org/#encoding-callback : validates and encodes a fixed-text
// piece of a pattern string.
using EncodingCallback = Result<std::string, UrlPatternError> (*)(std::string_view input);

// https://urlpattern.spec.whatwg.org/#parse-a-pattern-string
Result<std::vector<Part>, UrlPatternError> parse_pattern_string(std::string_view input,
                                                                const Options& options,
                                                                EncodingCallback encoding_callback);

// https://urlpattern.spec.whatwg.org/#generate-a-regular-expression-and-name-list : the regexp
// text is in JavaScript syntax (custom regexp values are copied as written).
struct RegexpAndNameList {
  std::string regular_expression;
  std::vector<std::string> name_list;
};
RegexpAndNameList generate_regular_expression_and_name_list(const std::vector<Part>& part_list,
                                                            const Options& options);

// https://urlpattern.spec.whatwg.org/#generate-a-pattern-string
std::string generate_pattern_string(const std::vector<Part>& part_list, const Options& options);

// https://urlpattern.spec.whatwg.org/#escape-a-pattern-string
std::string escape_pattern_string(std::string_view input);

// https://urlpattern.spec.whatwg.org/#escape-a-regexp-string
std::string escape_regexp_string(std::string_view input);

// https://urlpattern.spec.whatwg.org/#compile-a-component
Result<UrlPatternComponent, UrlPatternError> compile_component(std::string_view input,
                                                               EncodingCallback encoding_callback,
                                                               const Options& options);

// Compiles a JavaScript ("v" flag) regular expression with PCRE2: the pattern is translated to
// PCRE2 syntax first, and syntax that JavaScript rejects is an error.
Result<std::shared_ptr<const CompiledRegexp>, UrlPatternError> compile_regexp(
    std::string_view javascript_pattern, bool ignore_case);

// RegExpBuiltinExec: nullopt when there is no match; otherwise element i is capture group i
// (0 = the whole match), nullopt for a group that did not take part. Thread-safe.
std::optional<std::vector<std::optional<std::string>>> exec_regexp(const CompiledRegexp& regexp,
                                                                   std::string_view input);

// https://urlpattern.spec.whatwg.org/#protocol-component-matches-a-special-scheme
bool protocol_component_matches_special_scheme(const UrlPatternComponent& protocol_component);

// The encoding callbacks (https://urlpattern.spec.whatwg.org/#canon-encoding-callbacks).
Result<std::string, UrlPatternError> canonicalize_protocol(std::string_view value);
Result<std::string, UrlPatternError> canonicalize_username(std::string_view value);
Result<std::string, UrlPatternError> canonicalize_password(std::string_view value);
Result<std::string, UrlPatternError> canonicalize_hostname(std::string_view value);
Result<std::string, UrlPatternError> canonicalize_ipv6_hostname(std::string_view value);
Result<std::string, UrlPatternError> canonicalize_port(std::string_view port_value);
Result<std::string, UrlPatternError> canonicalize_port_for_protocol(std::string_view port_value,
                                                                    std::string_view protocol_value);
Result<std::string, UrlPatternError> canonicalize_pathname(std::string_view value);
Result<std::string, UrlPatternError> canonicalize_opaque_pathname(std::string_view value);
Result<std::string, UrlPatternError> canonicalize_search(std::string_view value);
Result<std::string, UrlPatternError> canonicalize_hash(std::string_view value);

// https://urlpattern.spec.whatwg.org/#process-a-urlpatterninit : type "pattern" or "url"; the
// eight strings are the initial values of the result's components (nullopt: absent).
enum class InitType { kPattern, kUrl };
struct InitDefaults {
  std::optional<std::string> protocol, username, password, hostname, port, pathname, search, hash;
};
Result<UrlPatternInit, UrlPatternError> process_url_pattern_init(const UrlPatternInit& init,
                                                                 InitType type,
                                                                 const InitDefaults& defaults);

}  // namespace vc::web::url_pattern
