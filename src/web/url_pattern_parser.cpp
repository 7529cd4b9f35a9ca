// URL Pattern pattern parser (https://urlpattern.spec.whatwg.org/#parsing) and what is generated
// from its part list: the regular expression with its name list, and the normalised pattern string.
#include <cctype>

#include "src/web/url_pattern_internals.h"

namespace vc::web::url_pattern {

namespace {

// https://urlpattern.spec.whatwg.org/#full-wildcard-regexp-value
constexpr std::string_view kFullWildcardRegexpValue = ".*";

// https://urlpattern.spec.whatwg.org/#generate-a-segment-wildcard-regexp
std::string generate_segment_wildcard_regexp(const Options& options) {
  // 1.–4. "[^" + escaped delimiter + "]+?".
  return "[^" + escape_regexp_string(options.delimiter_code_point) + "]+?";
}

// https://urlpattern.spec.whatwg.org/#convert-a-modifier-to-a-string
std::string_view convert_modifier_to_string(PartModifier modifier) {
  // The same spelling serves both outputs: the regular expression and the pattern string append
  // what this returns.
  switch (modifier) {
    case PartModifier::kZeroOrMore: return "*";
    case PartModifier::kOptional: return "?";
    case PartModifier::kOneOrMore: return "+";
    case PartModifier::kNone: break;
  }
  // kNone gives "", so callers can append the result without testing for a modifier first.
  return "";
}

// https://urlpattern.spec.whatwg.org/#pattern-parser
class PatternParser {
 public:
  // The segment wildcard regexp must come from the same options that run() receives. Otherwise
  // text written with the current delimiter would not be recognised in add_part, and the
  // generators would write a different class.
  PatternParser(std::vector<Token> token_list, EncodingCallback encoding_callback,
                std::string segment_wildcard_regexp)
      : token_list_(std::move(token_list)),
        encoding_callback_(encoding_callback),
        segment_wildcard_regexp_(std::move(segment_wildcard_regexp)) {}

  // https://urlpattern.spec.whatwg.org/#parse-a-pattern-string (steps 3 onwards)
  Result<std::vector<Part>, UrlPatternError> run(const Options& options) {
    // 3. While parser's index is less than parser's token list's size:
    while (index_ < token_list_.size()) {
      // 3.1.–3.3. Look for <prefix char><name><regexp or wildcard>.
      const Token* char_token = try_consume_token(TokenType::kChar);
      // The three lookups run in source order, and each one moves on only when its token is there.
      // A character that turns out to have no group after it has already been consumed, so
      // char_token is kept and used as fixed text further down.
      const Token* name_token = try_consume_token(TokenType::kName);
      const Token* regexp_or_wildcard_token = try_consume_regexp_or_wildcard_token(name_token);
      // 3.4. If there is a matching group, add the part at once.
      if (name_token != nullptr || regexp_or_wildcard_token != nullptr) {
        // 3.4.1.–3.4.2.
        std::string prefix;
        // At most one character can be a prefix here, the one directly before the group. In
        // "/foo/:id" the first four characters are buffered on earlier rounds and only the second
        // "/" reaches this line.
        if (char_token != nullptr) prefix = char_token->value;
        // 3.4.3. A prefix other than the options' prefix code point is plain text.
        if (!prefix.empty() && prefix != options.prefix_code_point) {
          // With "/" as the prefix code point, "a:id" puts "a" in the buffer and leaves the group
          // without a prefix, while "/:id" keeps "/" in the group. A modifier on the group then
          // covers "/" but not "a".
          pending_fixed_value_ += prefix;
          prefix.clear();
        }
        // 3.4.4.
        if (auto added = maybe_add_part_from_pending_fixed_value(); !added) return fail(added.error());
        // 3.4.5.
        const Token* modifier_token = try_consume_modifier_token();
        // 3.4.6.
        if (auto added = add_part(prefix, name_token, regexp_or_wildcard_token, "", modifier_token);
            !added) {
          return fail(added.error());
        }
        // 3.4.7.
        continue;
      }
      // 3.5.–3.6. No matching group: buffer fixed text.
      const Token* fixed_token = char_token;
      // An escaped character is never tried as a prefix: in "\/:id" the slash goes to the buffer
      // here, and the next round finds the name with no character token before it.
      if (fixed_token == nullptr) fixed_token = try_consume_token(TokenType::kEscapedChar);
      // 3.7.
      if (fixed_token != nullptr) {
        // Characters arrive one token at a time but are encoded together later, so the encoding
        // callback sees a run such as "foo" as one string.
        pending_fixed_value_ += fixed_token->value;
        continue;
      }
      // 3.8. Look for <open><char prefix><name><regexp><char suffix><close><modifier>.
      const Token* open_token = try_consume_token(TokenType::kOpen);
      // 3.9.
      if (open_token != nullptr) {
        // 3.9.1.–3.9.4.
        std::string prefix = consume_text();
        // Both variables are null on arrival, since a name or a regexp at this position would have
        // been handled in step 3.4. They are reused for the group inside the braces.
        name_token = try_consume_token(TokenType::kName);
        regexp_or_wildcard_token = try_consume_regexp_or_wildcard_token(name_token);
        // Inside braces the text on either side of the group may have any length and becomes its
        // prefix and suffix, whatever the options' prefix code point is.
        std::string suffix = consume_text();
        // 3.9.5.
        if (auto closed = consume_required_token(TokenType::kClose, "\"{\" without \"}\"");
            !closed) {
          // Braces hold at most one group and do not nest. "{a:b:c}" takes "a", the name "b" and
          // an empty suffix, then stops at the second name where "}" is required.
          return fail(closed.error());
        }
        // 3.9.6.–3.9.7.
        const Token* modifier_token = try_consume_modifier_token();
        // Buffered text is not flushed before this call, because add_part decides: a plain "{foo}"
        // joins the buffer, anything else flushes it first so that part order follows the input.
        if (auto added =
                add_part(prefix, name_token, regexp_or_wildcard_token, suffix, modifier_token);
            !added) {
          return fail(added.error());
        }
        // 3.9.8.
        continue;
      }
      // 3.10.
      if (auto added = maybe_add_part_from_pending_fixed_value(); !added) return fail(added.error());
      // 3.11.
      if (auto ended = consume_required_token(TokenType::kEnd, "unexpected character"); !ended) {
        // Reached by a token that cannot start anything at this point, such as the "}" in "foo}"
        // or the "+" in "a+", where no group precedes the modifier.
        return fail(ended.error());
      }
    }
    // 4. Return parser's part list.
    return std::move(part_list_);
  }

 private:
  // https://urlpattern.spec.whatwg.org/#try-to-consume-a-token
  const Token* try_consume_token(TokenType type) {
    // 1.–2. NOTE: the end token stops the loop before index can pass the list's end.
    const Token& next_token = token_list_[index_];
    // 3.
    if (next_token.type != type) return nullptr;
    // 4.–5.
    ++index_;
    // The pointer refers into token_list_, which is not changed while the parser runs, so tokens
    // stay valid across later consume calls.
    return &next_token;
  }

  // https://urlpattern.spec.whatwg.org/#try-to-consume-a-modifier-token
  const Token* try_consume_modifier_token() {
    // 1.–2.
    if (const Token* token = try_consume_token(TokenType::kOtherModifier)) return token;
    // 3.–4.
    return try_consume_token(TokenType::kAsterisk);
  }

  // https://urlpattern.spec.whatwg.org/#try-to-consume-a-regexp-or-wildcard-token
  const Token* try_consume_regexp_or_wildcard_token(const Token* name_token) {
    // 1.
    const Token* token = try_consume_token(TokenType::kRegexp);
    // 2.
    if (name_token == nullptr && token == nullptr) token = try_consume_token(TokenType::kAsterisk);
    // 3.
    return token;
  }

  // https://urlpattern.spec.whatwg.org/#consume-a-required-token
  Result<const Token*, UrlPatternError> consume_required_token(TokenType type, const char* why) {
    // 1.
    const Token* result = try_consume_token(type);
    // 2. Describe where the parse stopped.
    if (result == nullptr) {
      // A failed attempt does not advance index_, so this is the token that was found in place of
      // the required one.
      const Token& here = token_list_[index_];
      std::string message = why;
      if (here.type == TokenType::kEnd) {
        message += " at the end of the pattern";
      } else {
        message += " \"" + here.value + "\" at position " + std::to_string(here.index);
      }
      return pattern_error(std::move(message));
    }
    // 3.
    return result;
  }

  // https://urlpattern.spec.whatwg.org/#consume-text
  std::string consume_text() {
    // 1.
    std::string result;
    // 2. While true:
    while (true) {
      // 2.1.–2.3.
      const Token* token = try_consume_token(TokenType::kChar);
      // Plain and escaped characters may alternate in one run. The first token of another type
      // ends it and stays unconsumed for the caller.
      if (token == nullptr) token = try_consume_token(TokenType::kEscapedChar);
      if (token == nullptr) break;
      // 2.4.
      result += token->value;
    }
    // 3.
    return result;
  }

  // https://urlpattern.spec.whatwg.org/#maybe-add-a-part-from-the-pending-fixed-value
  Result<void, UrlPatternError> maybe_add_part_from_pending_fixed_value() {
    // 1.
    if (pending_fixed_value_.empty()) return Result<void, UrlPatternError>::ok();
    // 2.
    auto encoded_value = encoding_callback_(pending_fixed_value_);
    // The buffer is still full when encoding fails, but the error ends run(), so nothing reads it
    // again.
    if (!encoded_value) return fail(encoded_value.error());
    // 3.
    pending_fixed_value_.clear();
    // 4.–5.
    Part part;
    // Fixed text gets no name, which is how it stays out of the duplicate name check.
    part.type = PartType::kFixedText;
    part.value = std::move(*encoded_value);
    part.modifier = PartModifier::kNone;
    part_list_.push_back(std::move(part));
    return Result<void, UrlPatternError>::ok();
  }

  // https://urlpattern.spec.whatwg.org/#add-a-part
  Result<void, UrlPatternError> add_part(const std::string& prefix, const Token* name_token,
                                         const Token* regexp_or_wildcard_token,
                                         const std::string& suffix, const Token* modifier_token) {
    // 1.–2.
    PartModifier modifier = PartModifier::kNone;
    // The token is either kOtherModifier or kAsterisk. Its text, not its type, selects the
    // modifier.
    if (modifier_token != nullptr) {
      if (modifier_token->value == "?") {
        modifier = PartModifier::kOptional;
      } else if (modifier_token->value == "*") {
        modifier = PartModifier::kZeroOrMore;
      } else if (modifier_token->value == "+") {
        modifier = PartModifier::kOneOrMore;
      }
    }
    // 3. A "{foo}" grouping: plain text, combined with the text around it.
    if (name_token == nullptr && regexp_or_wildcard_token == nullptr &&
        modifier == PartModifier::kNone) {
      // In "a{b}c" the buffer grows from "a" to "ab" to "abc" and becomes a single part, so braces
      // without a modifier leave no trace in the part list.
      pending_fixed_value_ += prefix;
      return Result<void, UrlPatternError>::ok();
    }
    // 4.
    if (auto added = maybe_add_part_from_pending_fixed_value(); !added) return added;
    // 5. A "{foo}?" grouping: fixed text with a modifier.
    if (name_token == nullptr && regexp_or_wildcard_token == nullptr) {
      // 5.1. NOTE: consume text stops at the same tokens before and after a missing group, so the
      // suffix is always empty here.
      // 5.2.
      if (prefix.empty()) return Result<void, UrlPatternError>::ok();
      // 5.3.–5.5.
      auto encoded_value = encoding_callback_(prefix);
      // The grouped text is encoded apart from the text before it, because the modifier must cover
      // this part alone: "a{b}?" gives "a" and an optional "b".
      if (!encoded_value) return fail(encoded_value.error());
      Part part;
      part.type = PartType::kFixedText;
      part.value = std::move(*encoded_value);
      part.modifier = modifier;
      part_list_.push_back(std::move(part));
      return Result<void, UrlPatternError>::ok();
    }
    // 6.–9. Turn the token into a regexp value.
    std::string regexp_value;
    if (regexp_or_wildcard_token == nullptr) {
      // A name with no regexp, as in ":id", matches up to the next delimiter.
      regexp_value = segment_wildcard_regexp_;
    } else if (regexp_or_wildcard_token->type == TokenType::kAsterisk) {
      regexp_value = kFullWildcardRegexpValue;
    } else {
      regexp_value = regexp_or_wildcard_token->value;
    }
    // 10.–12. Then into a part type, so that "(.*)" is the same as "*".
    PartType type = PartType::kRegexp;
    // A bare name lands here as well as a regexp typed out in exactly the generated form. The
    // value is cleared because the type now carries it, and the generators rebuild the text from
    // their options.
    if (regexp_value == segment_wildcard_regexp_) {
      type = PartType::kSegmentWildcard;
      regexp_value.clear();
    } else if (regexp_value == kFullWildcardRegexpValue) {
      type = PartType::kFullWildcard;
      regexp_value.clear();
    }
    // 13.–15. The part's name: given, or the next number.
    std::string name;
    if (name_token != nullptr) {
      name = name_token->value;
    } else if (regexp_or_wildcard_token != nullptr) {
      name = std::to_string(next_numeric_name_);
      ++next_numeric_name_;
    }
    // 16.
    if (is_duplicate_name(name)) {
      // The name cannot be empty here, since the case with neither token returned earlier.
      // Repeating a name, as in "/:a/:a", fails the whole pattern.
      return pattern_error("duplicate group name \"" + name + "\"");
    }
    // 17.–18.
    auto encoded_prefix = encoding_callback_(prefix);
    if (!encoded_prefix) return fail(encoded_prefix.error());
    // The suffix is "" for a group written without braces. Prefix and suffix are encoded
    // separately, while the regexp value and the name are stored as they are.
    auto encoded_suffix = encoding_callback_(suffix);
    if (!encoded_suffix) return fail(encoded_suffix.error());
    // 19.–20.
    Part part;
    part.type = type;
    part.value = std::move(regexp_value);
    part.modifier = modifier;
    part.name = std::move(name);
    part.prefix = std::move(*encoded_prefix);
    part.suffix = std::move(*encoded_suffix);
    part_list_.push_back(std::move(part));
    return Result<void, UrlPatternError>::ok();
  }

  // https://urlpattern.spec.whatwg.org/#is-a-duplicate-name
  bool is_duplicate_name(const std::string& name) const {
    for (const Part& part : part_list_) {
      if (part.name == name) return true;
    }
    return false;
  }

  // Must not be modified after construction: consumed tokens are handed around as pointers into
  // it.
  std::vector<Token> token_list_;
  // Applied to fixed text, prefixes and suffixes; an error from it ends the parse.
  EncodingCallback encoding_callback_;
  // Used in two ways: as the value of a group with only a name, and to recognise the same regexp
  // when it is typed by hand.
  std::string segment_wildcard_regexp_;
  // run() moves this out when it succeeds, so a parser is good for one run.
  std::vector<Part> part_list_;
  // Initially "".
  std::string pending_fixed_value_;
  // Initially 0.
  size_t index_ = 0;
  // Initially 0.
  size_t next_numeric_name_ = 0;
};

// Tells numbered groups from named ones: a number made by add_part starts with a digit.
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The first code point of a (UTF-8) string, 0 for "".
char32_t first_code_point(std::string_view text) {
  if (text.empty()) return 0;
  // A code point takes at most four bytes in UTF-8, so decoding more would be wasted. The cut may
  // split a later character, but only the first one is used.
  const std::u32string code_points = decode_utf8(text.substr(0, std::min<size_t>(4, text.size())));
  return code_points.empty() ? 0 : code_points.front();
}

}  // namespace

// https://urlpattern.spec.whatwg.org/#parse-a-pattern-string
Result<std::vector<Part>, UrlPatternError> parse_pattern_string(std::string_view input,
                                                                const Options& options,
                                                                EncodingCallback encoding_callback) {
  // 1.–2. Make a parser with the strictly tokenized input.
  auto token_list = tokenize(decode_utf8(input), TokenizePolicy::kStrict);
  if (!token_list) return fail(token_list.error());
  // The same options go to the constructor and to run(), which keeps the segment wildcard and the
  // prefix rule consistent.
  PatternParser parser(std::move(*token_list), encoding_callback,
                       generate_segment_wildcard_regexp(options));
  // 3.–4.
  return parser.run(options);
}

// https://urlpattern.spec.whatwg.org/#generate-a-regular-expression-and-name-list
RegexpAndNameList generate_regular_expression_and_name_list(const std::vector<Part>& part_list,
                                                            const Options& options) {
  // 1.–2.
  std::string result = "^";
  // Receives one name per group part, in the order in which the parts' capturing groups open in
  // the expression.
  std::vector<std::string> name_list;
  // 3. For each part of part list:
  for (const Part& part : part_list) {
    // 3.1. Fixed text: escaped, in a non-capturing group when it has a modifier.
    if (part.type == PartType::kFixedText) {
      if (part.modifier == PartModifier::kNone) {
        result += escape_regexp_string(part.value);
      } else {
        // Without the group a modifier would bind to the last character only: "foo?" makes just
        // the final "o" optional, "(?:foo)?" the whole text.
        result += "(?:" + escape_regexp_string(part.value) + ")";
        result += convert_modifier_to_string(part.modifier);
      }
      continue;
    }
    // 3.2.–3.3. NOTE: every group part has a name (given or numeric).
    name_list.push_back(part.name);
    // 3.4.–3.6.
    std::string regexp_value = part.value;
    // Wildcard parts have an empty value, so their regexp is rebuilt here. The options must match
    // those used for parsing, or the group would stop at another delimiter.
    if (part.type == PartType::kSegmentWildcard) {
      regexp_value = generate_segment_wildcard_regexp(options);
    } else if (part.type == PartType::kFullWildcard) {
      regexp_value = kFullWildcardRegexpValue;
    }
    // 3.7. No prefix or suffix: "(<regexp value>)<modifier>" or "((?:<regexp value>)<modifier>)".
    if (part.prefix.empty() && part.suffix.empty()) {
      // An optional group that is skipped takes no part in the match, so its capture stays unset
      // rather than "".
      if (part.modifier == PartModifier::kNone || part.modifier == PartModifier::kOptional) {
        result += "(" + regexp_value + ")";
        result += convert_modifier_to_string(part.modifier);
      } else {
        // The repetition sits inside the capture. With "(x)+" the group would hold only the last
        // round; "((?:x)+)" captures the whole run.
        result += "((?:" + regexp_value + ")";
        result += convert_modifier_to_string(part.modifier);
        result += ")";
      }
      continue;
    }
    // 3.8. Not repeating: "(?:<prefix>(<regexp value>)<suffix>)<modifier>".
    if (part.modifier == PartModifier::kNone || part.modifier == PartModifier::kOptional) {
      // The prefix and suffix are matched outside the capture but under the modifier. With "/" as
      // delimiter and prefix, "/:id?" becomes "(?:\/([^\/]+?))?", so "/7" captures "7" and the
      // slash disappears together with the value.
      result += "(?:" + escape_regexp_string(part.prefix) + "(" + regexp_value + ")" +
                escape_regexp_string(part.suffix) + ")";
      result += convert_modifier_to_string(part.modifier);
      continue;
    }
    // 3.9.–3.21. Repeating with a prefix or suffix:
    // "(?:<prefix>((?:<regexp value>)(?:<suffix><prefix>(?:<regexp value>))*)<suffix>)?".
    const std::string prefix = escape_regexp_string(part.prefix);
    const std::string suffix = escape_regexp_string(part.suffix);
    // The first round stands alone and each later one must be preceded by suffix and prefix, so
    // separators are captured between values but not around them. With "/" as delimiter and
    // prefix, "/:a+" on "/x/y" captures "x/y".
    result += "(?:" + prefix + "((?:" + regexp_value + ")(?:" + suffix + prefix + "(?:" +
              regexp_value + "))*)" + suffix + ")";
    // The wrapper needs at least one round, which is right for "+". For "*" the whole wrapper
    // becomes optional to allow zero rounds.
    if (part.modifier == PartModifier::kZeroOrMore) result += "?";
  }
  // 4.–5.
  result += "$";
  return {std::move(result), std::move(name_list)};
}

// https://urlpattern.spec.whatwg.org/#escape-a-regexp-string
std::string escape_regexp_string(std::string_view input) {
  // 1. NOTE: input is ASCII (encoded by a canonicaliser); other bytes are copied unchanged.
  // 2.–4.
  std::string result;
  for (char c : input) {
    // "/" is escaped although it needs no escape in the syntax itself: "a.b/c" becomes "a\.b\/c".
    // The segment wildcard text goes through here too, so a hand-typed equivalent must contain the
    // same backslash.
    if (std::string_view(".+*?^${}()[]|/\\").find(c) != std::string_view::npos) result += '\\';
    result += c;
  }
  return result;
}

// https://urlpattern.spec.whatwg.org/#escape-a-pattern-string
std::string escape_pattern_string(std::string_view input) {
  // 1.–4. (See escape_regexp_string on non-ASCII input.)
  std::string result;
  for (char c : input) {
    // A smaller set than for regular expressions, limited to what the pattern syntax gives a
    // meaning: "a.b?" becomes "a.b\?" with the dot untouched.
    if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos) result += '\\';
    result += c;
  }
  return result;
}

// https://urlpattern.spec.whatwg.org/#generate-a-pattern-string
std::string generate_pattern_string(const std::vector<Part>& part_list, const Options& options) {
  // 1.
  std::string result;
  // 2.–3. For each index of part list:
  for (size_t index = 0; index < part_list.size(); ++index) {
    // 3.1.–3.3.
    const Part& part = part_list[index];
    // The neighbours matter because parts that are separate in the list can merge when their texts
    // are written side by side and parsed again.
    const Part* previous_part = index > 0 ? &part_list[index - 1] : nullptr;
    const Part* next_part = index + 1 < part_list.size() ? &part_list[index + 1] : nullptr;
    // 3.4. Fixed text.
    if (part.type == PartType::kFixedText) {
      if (part.modifier == PartModifier::kNone) {
        result += escape_pattern_string(part.value);
        continue;
      }
      // Braces are required here, since the parser accepts a modifier only after a group or a
      // closing brace.
      result += "{" + escape_pattern_string(part.value) + "}";
      result += convert_modifier_to_string(part.modifier);
      continue;
    }
    // 3.5.
    const bool custom_name = !is_ascii_digit(part.name[0]);
    // 3.6.
    bool needs_grouping =
        !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix_code_point);
    // 3.7. A named segment wildcard followed by text or a group that would read as its name.
    if (!needs_grouping && custom_name && part.type == PartType::kSegmentWildcard &&
        part.modifier == PartModifier::kNone && next_part != nullptr &&
        next_part->prefix.empty() && next_part->suffix.empty()) {
      if (next_part->type == PartType::kFixedText) {
        // ":id" followed by the text "x" would read back as the name "idx", so it is written
        // "{:id}x".
        needs_grouping = is_valid_name_code_point(first_code_point(next_part->value), false);
      } else {
        // An unnamed group is written as a parenthesis or an asterisk, which would attach to the
        // name: ":a" before an unnamed full wildcard becomes "{:a}(.*)". A named group starts with
        // ":" and ends the previous name by itself.
        needs_grouping = is_ascii_digit(next_part->name[0]);
      }
    }
    // 3.8. A group right after fixed text that ends with the prefix code point.
    if (!needs_grouping && part.prefix.empty() && previous_part != nullptr &&
        previous_part->type == PartType::kFixedText && !options.prefix_code_point.empty() &&
        !previous_part->value.empty() &&
        previous_part->value.back() == options.prefix_code_point[0]) {
      // The pattern "{/}:id" parses to the text "/" and a group without a prefix. Written as
      // "/:id" the slash would become the group's prefix, so the result is "/{:id}".
      needs_grouping = true;
    }
    // 3.9. NOTE: the part's name is not empty (see 3.5).
    // 3.10.–3.11.
    if (needs_grouping) result += "{";
    result += escape_pattern_string(part.prefix);
    // 3.12.
    if (custom_name) result += ":" + part.name;
    // 3.13.–3.15. The group's body.
    if (part.type == PartType::kRegexp) {
      // The value is regular expression source and is copied unescaped; escaping it would change
      // what it matches.
      result += "(" + part.value + ")";
    } else if (part.type == PartType::kSegmentWildcard && !custom_name) {
      // An unnamed segment wildcard has no short form. Its regexp is written out, and add_part
      // turns that text back into the same type. A named one needs no body at all.
      result += "(" + generate_segment_wildcard_regexp(options) + ")";
    } else if (part.type == PartType::kFullWildcard) {
      if (!custom_name &&
          (previous_part == nullptr || previous_part->type == PartType::kFixedText ||
           previous_part->modifier != PartModifier::kNone || needs_grouping ||
           !part.prefix.empty())) {
        // The short form is used only where an asterisk cannot be taken for the previous group's
        // modifier: at the start, after text, after a group that already has its modifier, or
        // behind an opening brace or a prefix.
        result += "*";
      } else {
        // A named full wildcard always takes this form, because ":a*" would mean a repeated
        // segment wildcard.
        result += "(" + std::string(kFullWildcardRegexpValue) + ")";
      }
    }
    // 3.16. A suffix that would read as part of the name is escaped.
    if (part.type == PartType::kSegmentWildcard && custom_name && !part.suffix.empty() &&
        is_valid_name_code_point(first_code_point(part.suffix), false)) {
      // The name "foo" with the suffix "bar" gives "{:foo\bar}". The backslash ends the name, and
      // the parser reads the escaped "b" as the start of the suffix.
      result += "\\";
    }
    // 3.17.–3.19.
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) result += "}";
    // Written after the closing brace so that it applies to prefix, group and suffix together.
    result += convert_modifier_to_string(part.modifier);
  }
  // 4.
  return result;
}

}  // namespace vc::web::url_pattern
