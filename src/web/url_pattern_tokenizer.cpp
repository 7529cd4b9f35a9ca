// URL Pattern tokenizer (https://urlpattern.spec.whatwg.org/#tokenizing) and the UTF-8 helpers
// it works with. The tokenizer runs over code points; token values are handed out as UTF-8.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "src/web/url_pattern_internals.h"

namespace vc::web::url_pattern {

std::u32string decode_utf8(std::string_view input) {
  std::u32string result;
  result.reserve(input.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(input.data());
  const auto length = static_cast<int32_t>(input.size());
  int32_t offset = 0;
  while (offset < length) {
    UChar32 code_point = 0;
    U8_NEXT(bytes, offset, length, code_point);
    // NOTE: U8_NEXT gives a negative value for an ill-formed sequence (and surrogates).
    result.push_back(code_point < 0 ? U'\uFFFD' : static_cast<char32_t>(code_point));
  }
  return result;
}

std::string encode_utf8(std::u32string_view input) {
  std::string result;
  result.reserve(input.size());
  for (char32_t c : input) {
    if (c < 0x80) {
      result.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      result.push_back(static_cast<char>(0xC0 | (c >> 6)));
      result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      result.push_back(static_cast<char>(0xE0 | (c >> 12)));
      result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      result.push_back(static_cast<char>(0xF0 | (c >> 18)));
      result.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return result;
}

// https://urlpattern.spec.whatwg.org/#is-a-valid-name-code-point
bool is_valid_name_code_point(char32_t code_point, bool first) {
  const auto c = static_cast<UChar32>(code_point);
  // 1. first: IdentifierStart (ID_Start, "$", "_").
  if (first) return c == '$' || c == '_' || u_hasBinaryProperty(c, UCHAR_ID_START);
  // 2. Otherwise IdentifierPart (ID_Continue, "$", ZWNJ, ZWJ).
  return c == '$' || c == 0x200C || c == 0x200D || u_hasBinaryProperty(c, UCHAR_ID_CONTINUE);
}

namespace {

bool is_ascii(char32_t c) { return c < 0x80; }

// https://urlpattern.spec.whatwg.org/#tokenizer
class Tokenizer {
 public:
  Tokenizer(std::u32string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  // https://urlpattern.spec.whatwg.org/#tokenize (steps 4 onwards)
  Result<std::vector<Token>, UrlPatternError> run() {
    // 4. While index is less than input's code point length:
    while (index_ < input_.size()) {
      // 4.1. Seek and get the next code point.
      seek_and_get_next_code_point(index_);
      // 4.2. "*": asterisk.
      if (code_point_ == U'*') {
        add_token_with_default_position_and_length(TokenType::kAsterisk);
        continue;
      }
      // 4.3. "+" or "?": other-modifier.
      if (code_point_ == U'+' || code_point_ == U'?') {
        add_token_with_default_position_and_length(TokenType::kOtherModifier);
        continue;
      }
      // 4.4. "\": escaped-char.
      if (code_point_ == U'\\') {
        // 4.4.1. A trailing backslash is an error.
        if (index_ == input_.size() - 1) {
          if (!process_tokenizing_error(next_index_, index_, "a pattern may not end with \"\\\""))
            return std::move(*error_);
          continue;
        }
        // 4.4.2.–4.4.4.
        const size_t escaped_index = next_index_;
        get_next_code_point();
        add_token_with_default_length(TokenType::kEscapedChar, next_index_, escaped_index);
        continue;
      }
      // 4.5. "{": open.
      if (code_point_ == U'{') {
        add_token_with_default_position_and_length(TokenType::kOpen);
        continue;
      }
      // 4.6. "}": close.
      if (code_point_ == U'}') {
        add_token_with_default_position_and_length(TokenType::kClose);
        continue;
      }
      // 4.7. ":": name.
      if (code_point_ == U':') {
        if (!tokenize_name()) return std::move(*error_);
        continue;
      }
      // 4.8. "(": regexp.
      if (code_point_ == U'(') {
        if (!tokenize_regexp()) return std::move(*error_);
        continue;
      }
      // 4.9. Anything else: char.
      add_token_with_default_position_and_length(TokenType::kChar);
    }
    // 5. Add the end token.
    add_token_with_default_length(TokenType::kEnd, index_, index_);
    // 6. Return the token list.
    return std::move(token_list_);
  }

 private:
  // Step 4.7 of tokenize. Returns false after a strict-policy error.
  bool tokenize_name() {
    // 4.7.1.–4.7.2.
    size_t name_position = next_index_;
    const size_t name_start = name_position;
    // 4.7.3. While name position is less than input's code point length:
    while (name_position < input_.size()) {
      // 4.7.3.1. Seek and get the next code point.
      seek_and_get_next_code_point(name_position);
      // 4.7.3.2.–4.7.3.4. Stop at the first code point that cannot be part of a name.
      const bool first_code_point = name_position == name_start;
      if (!is_valid_name_code_point(code_point_, first_code_point)) break;
      // 4.7.3.5.
      name_position = next_index_;
    }
    // 4.7.4. An empty name is an error.
    if (name_position <= name_start) {
      return process_tokenizing_error(name_start, index_, "\":\" must be followed by a group name");
    }
    // 4.7.5.
    add_token_with_default_length(TokenType::kName, name_position, name_start);
    return true;
  }

  // Step 4.8 of tokenize. Returns false after a strict-policy error.
  bool tokenize_regexp() {
    // 4.8.1.–4.8.4.
    int depth = 1;
    size_t regexp_position = next_index_;
    const size_t regexp_start = regexp_position;
    const char* error = nullptr;
    // 4.8.5. While regexp position is less than input's code point length:
    while (regexp_position < input_.size()) {
      // 4.8.5.1.
      seek_and_get_next_code_point(regexp_position);
      // 4.8.5.2. Only ASCII is allowed in a regexp group.
      if (!is_ascii(code_point_)) {
        error = "a regexp group may only contain ASCII characters";
        break;
      }
      // 4.8.5.3. A regexp group may not start with "?".
      if (regexp_position == regexp_start && code_point_ == U'?') {
        error = "a regexp group may not start with \"?\"";
        break;
      }
      // 4.8.5.4. "\" escapes the next (ASCII) code point.
      if (code_point_ == U'\\') {
        if (regexp_position == input_.size() - 1) {
          error = "a regexp group may not end with \"\\\"";
          break;
        }
        get_next_code_point();
        if (!is_ascii(code_point_)) {
          error = "a regexp group may only contain ASCII characters";
          break;
        }
        regexp_position = next_index_;
        continue;
      }
      // 4.8.5.5. ")" closes a level.
      if (code_point_ == U')') {
        --depth;
        if (depth == 0) {
          regexp_position = next_index_;
          break;
        }
      } else if (code_point_ == U'(') {
        // 4.8.5.6. "(" opens a level, and must be a "(?" group (no nested capturing groups).
        ++depth;
        if (regexp_position == input_.size() - 1) {
          error = "a regexp group is not closed";
          break;
        }
        const size_t temporary_position = next_index_;
        get_next_code_point();
        if (code_point_ != U'?') {
          error = "a regexp group may not contain a capturing group";
          break;
        }
        next_index_ = temporary_position;
      }
      // 4.8.5.7.
      regexp_position = next_index_;
    }
    // 4.8.6. After an error, carry on with the next code point.
    if (error != nullptr) return process_tokenizing_error(regexp_start, index_, error);
    // 4.8.7. Unbalanced parentheses.
    if (depth != 0) {
      return process_tokenizing_error(regexp_start, index_, "a regexp group is not closed");
    }
    // 4.8.8.–4.8.9. An empty regexp group is an error.
    const size_t regexp_length = regexp_position - regexp_start - 1;
    if (regexp_length == 0) {
      return process_tokenizing_error(regexp_start, index_, "a regexp group may not be empty");
    }
    // 4.8.10.
    add_token(TokenType::kRegexp, regexp_position, regexp_start, regexp_length);
    return true;
  }

  // https://urlpattern.spec.whatwg.org/#get-the-next-code-point
  void get_next_code_point() {
    code_point_ = input_[next_index_];
    ++next_index_;
  }

  // https://urlpattern.spec.whatwg.org/#seek-and-get-the-next-code-point
  void seek_and_get_next_code_point(size_t index) {
    next_index_ = index;
    get_next_code_point();
  }

  // https://urlpattern.spec.whatwg.org/#add-a-token
  void add_token(TokenType type, size_t next_position, size_t value_position, size_t value_length) {
    token_list_.push_back(
        Token{type, index_, encode_utf8(input_.substr(value_position, value_length))});
    index_ = next_position;
  }

  // https://urlpattern.spec.whatwg.org/#add-a-token-with-default-length
  void add_token_with_default_length(TokenType type, size_t next_position, size_t value_position) {
    add_token(type, next_position, value_position, next_position - value_position);
  }

  // https://urlpattern.spec.whatwg.org/#add-a-token-with-default-position-and-length
  void add_token_with_default_position_and_length(TokenType type) {
    add_token_with_default_length(type, next_index_, index_);
  }

  // https://urlpattern.spec.whatwg.org/#process-a-tokenizing-error : under the strict policy,
  // records the error and returns false; under the lenient one adds an invalid-char token.
  bool process_tokenizing_error(size_t next_position, size_t value_position, const char* why) {
    if (policy_ == TokenizePolicy::kStrict) {
      error_.emplace(pattern_error(why));
      return false;
    }
    add_token_with_default_length(TokenType::kInvalidChar, next_position, value_position);
    return true;
  }

  std::u32string_view input_;
  TokenizePolicy policy_;
  std::vector<Token> token_list_;
  // Initially 0.
  size_t index_ = 0;
  // Initially 0.
  size_t next_index_ = 0;
  // Initially null (0 here; only read after get_next_code_point).
  char32_t code_point_ = 0;
  std::optional<Failure<UrlPatternError>> error_;
};

}  // namespace

// https://urlpattern.spec.whatwg.org/#tokenize
Result<std::vector<Token>, UrlPatternError> tokenize(std::u32string_view input,
                                                     TokenizePolicy policy) {
  // 1.–3. Make a tokenizer for input and policy; the rest of the steps are in run().
  return Tokenizer(input, policy).run();
}

}  // namespace vc::web::url_pattern
