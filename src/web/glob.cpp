#include "src/web/glob.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace vc::web {
namespace {

// Ill-formed bytes become characters above U+10FFFF, one per byte value, so that they equal
// only themselves and never a real code point.
constexpr uint32_t kIllFormedByteBase = 0x110000;

struct Character {
  uint32_t value;
  size_t length;  // bytes it occupies in the text
};

// The character that begins at text[pos] (pos < text.size()): a well-formed UTF-8 sequence
// (no overlong forms, no surrogates, nothing above U+10FFFF), or else the single byte at pos.
// NOTE: ICU's U8_NEXT decodes; on an ill-formed sequence it skips a whole maximal subpart, but
// here each byte of it stays a character of its own.
Character character_at(std::string_view text, size_t pos) {
  // At most 4 bytes from pos, so ICU's 32-bit offsets never see the length of the whole text.
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data() + pos);
  const auto length = static_cast<int32_t>(std::min<size_t>(text.size() - pos, 4));
  int32_t offset = 0;
  UChar32 value = 0;
  U8_NEXT(bytes, offset, length, value);
  if (value < 0) return {kIllFormedByteBase + bytes[0], 1};
  return {static_cast<uint32_t>(value), static_cast<size_t>(offset)};
}

// "/" for "\" and the other way round; every other character maps to itself.
uint32_t other_slash(uint32_t character) {
  if (character == '/') return '\\';
  if (character == '\\') return '/';
  return character;
}

}  // namespace

std::string_view glob_error_text(GlobError error) {
  switch (error) {
    case GlobError::kUnclosedClass:
      return "unclosed character class";
    case GlobError::kReversedRange:
      return "character class range is out of order";
  }
  return "invalid glob pattern";
}

Result<Glob, GlobError> Glob::compile(std::string_view pattern, GlobOptions options) {
  Glob glob;
  glob.pattern_ = std::string(pattern);
  glob.options_ = options;
  size_t pos = 0;
  while (pos < pattern.size()) {
    const Character c = character_at(pattern, pos);
    pos += c.length;
    if (c.value == '*') {
      // NOTE: a run of stars matches what one star matches; keeping one keeps matching linear.
      if (glob.tokens_.empty() || glob.tokens_.back().kind != TokenKind::kAnyRun) {
        glob.tokens_.push_back({TokenKind::kAnyRun, 0});
      }
    } else if (c.value == '?') {
      glob.tokens_.push_back({TokenKind::kAnyCharacter, 0});
    } else if (c.value == '[') {
      CharacterClass cls;
      if (pos < pattern.size() && (pattern[pos] == '!' || pattern[pos] == '^')) {
        cls.negated = true;
        ++pos;
      }
      bool closed = false;
      bool first = true;
      while (pos < pattern.size()) {
        const Character member = character_at(pattern, pos);
        if (member.value == ']' && !first) {
          ++pos;
          closed = true;
          break;
        }
        first = false;
        pos += member.length;
        Range range{member.value, member.value};
        // "a-z" is a range unless the "-" is the last member ("[a-]").
        if (pos + 1 < pattern.size() && pattern[pos] == '-' && pattern[pos + 1] != ']') {
          const Character last = character_at(pattern, pos + 1);
          pos += 1 + last.length;
          if (last.value < member.value) return fail(GlobError::kReversedRange);
          range.last = last.value;
        }
        cls.ranges.push_back(range);
      }
      if (!closed) return fail(GlobError::kUnclosedClass);
      glob.tokens_.push_back({TokenKind::kClass, static_cast<uint32_t>(glob.classes_.size())});
      glob.classes_.push_back(std::move(cls));
    } else {
      glob.tokens_.push_back({TokenKind::kLiteral, c.value});
    }
  }
  return glob;
}

bool Glob::class_contains(const CharacterClass& cls, uint32_t character) const {
  const auto in_ranges = [&cls](uint32_t c) {
    return std::any_of(cls.ranges.begin(), cls.ranges.end(),
                       [c](const Range& r) { return r.first <= c && c <= r.last; });
  };
  bool member = in_ranges(character);
  if (!member && options_.slashes_match_each_other && other_slash(character) != character) {
    member = in_ranges(other_slash(character));
  }
  return member != cls.negated;
}

bool Glob::token_matches(const Token& token, uint32_t character) const {
  switch (token.kind) {
    case TokenKind::kLiteral:
      return token.value == character ||
             (options_.slashes_match_each_other && other_slash(character) != character &&
              token.value == other_slash(character));
    case TokenKind::kAnyCharacter:
      return true;
    case TokenKind::kClass:
      return class_contains(classes_[token.value], character);
    case TokenKind::kAnyRun:
      return false;  // handled by matches()
  }
  return false;
}

bool Glob::matches(std::string_view text) const {
  // Greedy left-to-right match that remembers only the latest "*": when a later token fails,
  // that star takes one more character and matching resumes after it. Earlier stars never need
  // revisiting, because the latest star can absorb anything they could have.
  constexpr size_t kNoStar = static_cast<size_t>(-1);
  size_t t = 0;                 // byte position in text
  size_t p = 0;                 // token index
  size_t resume_token = kNoStar;  // token after the latest star
  size_t resume_text = 0;       // where the latest star's run currently ends
  while (t < text.size()) {
    if (p < tokens_.size() && tokens_[p].kind == TokenKind::kAnyRun) {
      resume_token = ++p;
      resume_text = t;
      continue;
    }
    const Character c = character_at(text, t);
    if (p < tokens_.size() && token_matches(tokens_[p], c.value)) {
      ++p;
      t += c.length;
      continue;
    }
    if (resume_token == kNoStar) return false;
    resume_text += character_at(text, resume_text).length;
    t = resume_text;
    p = resume_token;
  }
  while (p < tokens_.size() && tokens_[p].kind == TokenKind::kAnyRun) ++p;
  return p == tokens_.size();
}

Result<bool, GlobError> glob_match(std::string_view pattern, std::string_view text,
                                   GlobOptions options) {
  auto glob = Glob::compile(pattern, options);
  if (!glob) return fail(glob.error());
  return glob->matches(text);
}

}  // namespace vc::web
