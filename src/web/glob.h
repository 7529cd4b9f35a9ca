// Glob patterns: the window and web view label patterns of the permission table and the address
// patterns of the opener's scope ("https://*", "mailto:*").
//
// Hand-written rather than fnmatch(3), because fnmatch cannot serve both uses honestly:
// - the address patterns need "/" and "\" to match each other; fnmatch has no such mode, and
//   rewriting the pattern ("/" to "[/\]") breaks down inside bracket classes;
// - "?" must match one character of a UTF-8 address, which fnmatch does only under a UTF-8
//   LC_CTYPE, a process-wide setting this code must not depend on;
// - without FNM_NOESCAPE "\" is an escape character, with it the pattern has no escape at all, and
//   a malformed class is silently matched literally instead of being reported.
//
// Syntax (there is no escape character; a bracket class such as "[*]" quotes a special character):
//   *        any run of characters, the empty run, "/" and "\" included ("**" is the same as "*")
//   ?        exactly one character
//   [...]    one character from the class: single characters and ranges "a-z" (by code point);
//            "[!...]" or "[^...]" negates; a "]" right after the opening (or after "!"/"^") and a
//            "-" first or last are members, not syntax
//   other    itself, case-sensitively
// A pattern matches only the whole text, never a part of it.
//
// Characters are Unicode code points of UTF-8 text. A byte that does not begin a well-formed
// UTF-8 sequence counts as one character of its own that equals only the same byte, so any text
// can be matched as received, without decoding or normalising it first.
//
// Matching is O(pattern length x text length) at worst: "*" keeps a single backtracking point,
// so patterns such as "*a*a*a*b" cannot blow up exponentially.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "src/web/result.h"

namespace vc::web {

// Why a glob pattern did not compile.
enum class GlobError {
  kUnclosedClass,   // a "[" without its closing "]"
  kReversedRange,   // a class range whose end comes before its start, e.g. "[z-a]"
};

// The text of an error, e.g. "unclosed character class".
std::string_view glob_error_text(GlobError error);

struct GlobOptions {
  // "/" and "\" match each other, as literals and as class members (so "[!/]" refuses both).
  bool slashes_match_each_other = false;
};

// A compiled glob pattern: parse once, match many times. Immutable after compile(), so any
// number of threads may call matches() at once.
class Glob {
 public:
  // Compiles pattern (UTF-8; ill-formed bytes are literal characters of their own).
  static Result<Glob, GlobError> compile(std::string_view pattern, GlobOptions options = {});

  // Whether the whole of text matches the pattern.
  bool matches(std::string_view text) const;

  // The pattern text as given to compile().
  const std::string& pattern() const { return pattern_; }

 private:
  enum class TokenKind : uint8_t { kLiteral, kAnyCharacter, kAnyRun, kClass };
  struct Token {
    TokenKind kind;
    uint32_t value;  // the character of a literal, the class index of a class
  };
  struct Range {
    uint32_t first;
    uint32_t last;
  };
  struct CharacterClass {
    bool negated = false;
    std::vector<Range> ranges;
  };

  Glob() = default;
  bool token_matches(const Token& token, uint32_t character) const;
  bool class_contains(const CharacterClass& cls, uint32_t character) const;

  std::string pattern_;
  GlobOptions options_;
  std::vector<Token> tokens_;
  std::vector<CharacterClass> classes_;
};

// One-off match: compiles pattern and matches text. Prefer Glob::compile for repeated use.
Result<bool, GlobError> glob_match(std::string_view pattern, std::string_view text,
                                   GlobOptions options = {});

}  // namespace vc::web
