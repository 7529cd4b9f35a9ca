// Regular expressions for URL Pattern: JavaScript ("v" flag) syntax translated to PCRE2 syntax,
// compiled once with PCRE2 in UTF mode, and RegExpBuiltinExec on top of pcre2_match.
//
// Why a translation: the standard's regular expressions are JavaScript's. PCRE2 reads most of that
// syntax the same way but not all of it. What differs, and what we do about it:
// - "." excludes every JavaScript line terminator (LF, CR, U+2028, U+2029): written out as a class.
// - "$" matches only at the very end (PCRE2_DOLLAR_ENDONLY); "^" has no multiline meaning.
// - "\d", "\w", "\b" are ASCII-only in both once PCRE2_UCP is off, so they are kept; "\s" is
//   JavaScript's Unicode white-space list, written out; "\v" is U+000B (in PCRE2 it is a class).
// - "\x41", "\u0041", "\u{41}", "\cJ", "\0" become "\x{..}".
// - A reference to a group that has not matched matches "" (PCRE2_MATCH_UNSET_BACKREF), and a
//   capturing group under a quantifier with minimum 0 may not match "" (a callout rejects it).
//   DEVIATION: the same JavaScript rule for iterations beyond a minimum above 0 ("(a*){2,}"),
//   and "\w"/"\b" with ignoreCase (JavaScript's add U+017F and U+212A) are not reproduced; both
//   only show with custom regexps, never with the shell's patterns.
// - "v"-mode class set operations ("[[a-z]--[aeiou]]", "[\d&&[0-4]]") and nested classes have no
//   PCRE2 10.42 syntax; they become lookahead groups that match one code point.
// - Syntax that JavaScript rejects under "u"/"v" and PCRE2 would accept ("\H", "\m", "(?R)",
//   "(?|", "(*VERB)", a lone "{" or "]", possessive quantifiers, quantified lookarounds, ...)
//   is rejected here.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <unicode/utf8.h>

#include <cstdio>

#include "src/web/url_pattern_internals.h"

namespace vc::web {

// NOTE: a compiled PCRE2 pattern is read-only after compilation, so one instance may serve any
// number of threads; each match makes its own match data.
class CompiledRegexp {
 public:
  explicit CompiledRegexp(pcre2_code* code) : code_(code) {}
  ~CompiledRegexp() { pcre2_code_free(code_); }
  CompiledRegexp(const CompiledRegexp&) = delete;
  CompiledRegexp& operator=(const CompiledRegexp&) = delete;
  const pcre2_code* code() const { return code_; }

 private:
  pcre2_code* code_;
};

namespace url_pattern {

namespace {

// JavaScript's WhiteSpace and LineTerminator code points (the "\s" class), as PCRE2 class body.
constexpr std::string_view kWhiteSpaceClassBody =
    "\\x{9}-\\x{D}\\x{20}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}"
    "\\x{3000}\\x{FEFF}";
// "." without the "s" flag: anything but a line terminator.
constexpr std::string_view kDot = "[^\\x{A}\\x{D}\\x{2028}\\x{2029}]";
// One code point, whatever it is.
constexpr std::string_view kAnyCodePoint = "(?s:.)";

std::string hex_escape(char32_t code_point) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\x{%X}", static_cast<unsigned>(code_point));
  return buffer;
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A class operand: either text that can sit inside a PCRE2 bracket, or a complete PCRE2 fragment
// that matches exactly one code point.
struct ClassOperand {
  std::string bracket_body;  // used when fragment is empty
  std::string fragment;
  bool is_single_character = false;  // a lone character (may start or end a range)
  char32_t character = 0;
};

// Translates one JavaScript regular expression (pattern text only, "v" flag) into PCRE2 syntax.
class JavascriptRegexpTranslator {
 public:
  explicit JavascriptRegexpTranslator(std::string_view input) : input_(input) {}

  Result<std::string, UrlPatternError> run() {
    std::string output;
    if (!disjunction(output)) return pattern_error(error_);
    if (position_ != input_.size()) return pattern_error(error("unmatched \")\""));
    // Named groups can be referred to before they are defined; check the references now.
    for (const std::string& name : referenced_names_) {
      bool found = false;
      for (const std::string& defined : group_names_) found = found || defined == name;
      if (!found) return pattern_error(error("reference to an undefined group name"));
    }
    for (int number : referenced_numbers_) {
      if (number > capture_count_) return pattern_error(error("reference to an undefined group"));
    }
    return output;
  }

 private:
  bool at_end() const { return position_ >= input_.size(); }
  char peek(size_t ahead = 0) const {
    return position_ + ahead < input_.size() ? input_[position_ + ahead] : '\0';
  }
  bool consume(char c) {
    if (at_end() || input_[position_] != c) return false;
    ++position_;
    return true;
  }
  bool consume(std::string_view text) {
    if (input_.substr(position_).substr(0, text.size()) != text) return false;
    position_ += text.size();
    return true;
  }
  std::string error(std::string_view what) {
    return "invalid regular expression /" + std::string(input_) + "/: " + std::string(what);
  }
  bool set_error(std::string_view what) {
    if (error_.empty()) error_ = error(what);
    return false;
  }

  // Disjunction :: Alternative ("|" Alternative)*
  bool disjunction(std::string& out) {
    // The parse recurses once per nesting level; PCRE2 would refuse deeper nesting anyway.
    if (++depth_ > kMaxNestingDepth) return set_error("parentheses are too deeply nested");
    if (!alternative(out)) return false;
    while (consume('|')) {
      out += '|';
      if (!alternative(out)) return false;
    }
    --depth_;
    return true;
  }

  // Alternative :: Term*
  bool alternative(std::string& out) {
    while (!at_end() && peek() != '|' && peek() != ')') {
      if (!term(out)) return false;
    }
    return true;
  }

  // Term :: Assertion | Atom Quantifier?
  bool term(std::string& out) {
    std::string atom_text;
    bool quantifiable = true;
    capturing_group_number_ = 0;
    const char c = peek();
    if (c == '^' || c == '$') {
      ++position_;
      atom_text = c;
      quantifiable = false;
    } else if (c == '\\' && (peek(1) == 'b' || peek(1) == 'B')) {
      atom_text = input_.substr(position_, 2);
      position_ += 2;
      quantifiable = false;
    } else if (c == '(') {
      if (!group(atom_text, quantifiable)) return false;
    } else if (c == '.') {
      ++position_;
      atom_text = kDot;
    } else if (c == '[') {
      ++position_;
      if (!character_class(atom_text)) return false;
    } else if (c == '\\') {
      ++position_;
      if (!atom_escape(atom_text)) return false;
    } else if (c == '*' || c == '+' || c == '?' || c == '{') {
      return set_error("nothing to repeat");
    } else if (c == ')' || c == ']' || c == '}') {
      return set_error(std::string("lone \"") + c + "\"");
    } else {
      const char32_t literal = next_code_point();
      atom_text = literal_text(literal);
    }
    const int group_number = capturing_group_number_;
    std::string quantifier_text;
    bool min_is_zero = false;
    if (!quantifier(quantifier_text, quantifiable, min_is_zero)) return false;
    // JavaScript rejects an iteration that matches the empty string once the minimum count is
    // reached (RepeatMatcher step 2.b), so "(a*)?" on "" leaves its group undefined where PCRE2
    // would capture "". For a quantified capturing group, a callout after the group makes PCRE2
    // reject such an iteration too (see reject_empty_group_callout).
    if (min_is_zero && group_number > 0 && group_number <= 255) {
      out += "(?:" + atom_text + "(?C" + std::to_string(group_number) + "))" + quantifier_text;
    } else {
      out += atom_text + quantifier_text;
    }
    return true;
  }

  // Quantifier :: ("*" | "+" | "?" | "{" n ("," m?)? "}") "?"?
  bool quantifier(std::string& out, bool quantifiable, bool& min_is_zero) {
    const char c = peek();
    std::string text;
    if (c == '*' || c == '+' || c == '?') {
      ++position_;
      text = c;
      min_is_zero = c != '+';
    } else if (c == '{') {
      const size_t start = position_;
      ++position_;
      std::string low = digits();
      if (low.empty()) return set_error("incomplete quantifier");
      std::string high;
      bool comma = consume(',');
      if (comma) high = digits();
      if (!consume('}')) return set_error("incomplete quantifier");
      if (comma && !high.empty() && std::stod(high) < std::stod(low)) {
        return set_error("numbers out of order in {} quantifier");
      }
      text = std::string(input_.substr(start, position_ - start));
      min_is_zero = std::stod(low) == 0;
    } else {
      return true;
    }
    if (!quantifiable) return set_error("nothing to repeat");
    if (consume('?')) text += '?';
    out += text;
    if (peek() == '*' || peek() == '+' || peek() == '?' || peek() == '{') {
      return set_error("nothing to repeat");
    }
    return true;
  }

  std::string digits() {
    std::string result;
    while (is_decimal_digit(peek())) result += input_[position_++];
    return result;
  }

  // Group :: "(" ("?:" | "?=" | "?!" | "?<=" | "?<!" | "?<name>" | "?flags:")? Disjunction ")"
  bool group(std::string& out, bool& quantifiable) {
    ++position_;  // "("
    std::string opening = "(";
    int group_number = 0;
    if (consume('?')) {
      if (consume(':')) {
        opening = "(?:";
      } else if (consume('=')) {
        opening = "(?=";
        quantifiable = false;
      } else if (consume('!')) {
        opening = "(?!";
        quantifiable = false;
      } else if (consume("<=")) {
        opening = "(?<=";
        quantifiable = false;
      } else if (consume("<!")) {
        opening = "(?<!";
        quantifiable = false;
      } else if (consume('<')) {
        std::string name;
        if (!group_name(name)) return false;
        for (const std::string& defined : group_names_) {
          if (defined == name) return set_error("duplicate capture group name");
        }
        group_names_.push_back(name);
        ++capture_count_;
        group_number = capture_count_;
        opening = "(?<" + name + ">";
      } else if (peek() == 'i' || peek() == 'm' || peek() == 's' || peek() == '-') {
        // Modifiers: only "i" keeps its meaning under our translation of "." and "^"/"$".
        std::string flags;
        while (peek() == 'i' || peek() == '-') flags += input_[position_++];
        if (!consume(':') || flags.empty() || flags == "-" ||
            flags.find('-') != flags.rfind('-')) {
          return set_error("unsupported group modifier");
        }
        opening = "(?" + flags + ":";
      } else {
        return set_error("invalid group");
      }
    } else {
      ++capture_count_;
      group_number = capture_count_;
    }
    out += opening;
    if (!disjunction(out)) return false;
    if (!consume(')')) return set_error("unterminated group");
    out += ')';
    capturing_group_number_ = group_number;
    return true;
  }

  // GroupName :: "<" IdentifierName ">" (ASCII here: the pattern tokenizer allows only ASCII).
  bool group_name(std::string& name) {
    while (!at_end() && peek() != '>') {
      const char c = input_[position_];
      const bool ok = is_ascii_letter(c) || c == '_' || c == '$' ||
                      (!name.empty() && is_decimal_digit(c));
      if (!ok) return set_error("invalid capture group name");
      name += c;
      ++position_;
    }
    if (name.empty() || !consume('>')) return set_error("invalid capture group name");
    return true;
  }

  // AtomEscape, after the "\".
  bool atom_escape(std::string& out) {
    if (at_end()) return set_error("\\ at end of pattern");
    const char c = peek();
    // Backreferences.
    if (c >= '1' && c <= '9') {
      const std::string number = digits();
      if (number.size() > 6) return set_error("reference to an undefined group");
      referenced_numbers_.push_back(std::stoi(number));
      out += "\\g{" + number + "}";
      return true;
    }
    if (c == 'k') {
      ++position_;
      if (!consume('<')) return set_error("invalid named reference");
      std::string name;
      if (!group_name(name)) return false;
      referenced_names_.push_back(name);
      out += "\\k<" + name + ">";
      return true;
    }
    // Character class escapes.
    if (c == 'd' || c == 'D' || c == 'w' || c == 'W') {
      ++position_;
      out += std::string("\\") + c;
      return true;
    }
    if (c == 's') {
      ++position_;
      out += "[" + std::string(kWhiteSpaceClassBody) + "]";
      return true;
    }
    if (c == 'S') {
      ++position_;
      out += "[^" + std::string(kWhiteSpaceClassBody) + "]";
      return true;
    }
    if (c == 'p' || c == 'P') {
      std::string property;
      if (!property_escape(property)) return false;
      out += property;
      return true;
    }
    char32_t code_point = 0;
    if (!character_escape(code_point, false)) return false;
    out += literal_text(code_point);
    return true;
  }

  // "\p{...}" / "\P{...}", kept for PCRE2 to check the property name.
  bool property_escape(std::string& out) {
    const char letter = input_[position_++];
    if (!consume('{')) return set_error("invalid property name");
    std::string name;
    while (!at_end() && peek() != '}') {
      const char c = input_[position_++];
      if (!is_ascii_letter(c) && !is_decimal_digit(c) && c != '_' && c != '=') {
        return set_error("invalid property name");
      }
      name += c;
    }
    if (name.empty() || !consume('}')) return set_error("invalid property name");
    out = std::string("\\") + letter + "{" + name + "}";
    return true;
  }

  // CharacterEscape (and "\-" / "\b" inside a class, and ClassSetReservedPunctuator in "v" mode).
  bool character_escape(char32_t& code_point, bool in_class) {
    const char c = input_[position_++];
    switch (c) {
      case 't': code_point = '\t'; return true;
      case 'n': code_point = '\n'; return true;
      case 'v': code_point = '\v'; return true;
      case 'f': code_point = '\f'; return true;
      case 'r': code_point = '\r'; return true;
      case 'c':
        if (!is_ascii_letter(peek())) return set_error("invalid unicode escape");
        code_point = static_cast<char32_t>(input_[position_++] % 32);
        return true;
      case '0':
        if (is_decimal_digit(peek())) return set_error("invalid decimal escape");
        code_point = 0;
        return true;
      case 'x': {
        if (!is_hex_digit(peek()) || !is_hex_digit(peek(1))) return set_error("invalid escape");
        code_point = static_cast<char32_t>(std::stoul(std::string(input_.substr(position_, 2)),
                                                      nullptr, 16));
        position_ += 2;
        return true;
      }
      case 'u': return unicode_escape(code_point);
      default: break;
    }
    if (in_class && c == 'b') {
      code_point = '\b';
      return true;
    }
    if (in_class && c == '-') {
      code_point = '-';
      return true;
    }
    // Identity escapes: in "u"/"v" mode only syntax characters and "/" (and, in a "v" class,
    // the reserved punctuators).
    if (std::string_view("^$\\.*+?()[]{}|/").find(c) != std::string_view::npos ||
        (in_class && std::string_view("&-!#%,:;<=>@`~").find(c) != std::string_view::npos)) {
      code_point = static_cast<unsigned char>(c);
      return true;
    }
    --position_;
    return set_error(std::string("invalid escape \"\\") + c + "\"");
  }

  // "\uHHHH" (with a surrogate pair joined) or "\u{H...}", after the "u".
  bool unicode_escape(char32_t& code_point) {
    if (consume('{')) {
      uint32_t value = 0;
      size_t count = 0;
      while (is_hex_digit(peek())) {
        value = value * 16 + static_cast<uint32_t>(std::stoul(std::string(1, input_[position_++]),
                                                              nullptr, 16));
        if (value > 0x10FFFF) return set_error("invalid unicode escape");
        ++count;
      }
      if (count == 0 || !consume('}')) return set_error("invalid unicode escape");
      code_point = value;
      return true;
    }
    auto four_hex = [this](uint32_t& value) {
      for (size_t i = 0; i < 4; ++i) {
        if (!is_hex_digit(peek(i))) return false;
      }
      value = static_cast<uint32_t>(std::stoul(std::string(input_.substr(position_, 4)), nullptr, 16));
      position_ += 4;
      return true;
    };
    uint32_t value = 0;
    if (!four_hex(value)) return set_error("invalid unicode escape");
    if (value >= 0xD800 && value <= 0xDBFF && peek() == '\\' && peek(1) == 'u') {
      const size_t saved = position_;
      position_ += 2;
      uint32_t low = 0;
      if (four_hex(low) && low >= 0xDC00 && low <= 0xDFFF) {
        value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
      } else {
        position_ = saved;
      }
    }
    code_point = value;
    return true;
  }

  // The next literal code point of the input. NOTE: custom regexps are ASCII (the tokenizer
  // checks) and fixed text is canonicalised to ASCII, but a UTF-8 sequence is read whole anyway.
  char32_t next_code_point() {
    const auto* bytes = reinterpret_cast<const uint8_t*>(input_.data());
    auto offset = static_cast<int32_t>(position_);
    UChar32 code_point = 0;
    U8_NEXT(bytes, offset, static_cast<int32_t>(input_.size()), code_point);
    position_ = static_cast<size_t>(offset);
    return code_point < 0 ? U'\uFFFD' : static_cast<char32_t>(code_point);
  }

  static std::string literal_text(char32_t code_point) {
    if (code_point < 0x80 && (is_ascii_letter(static_cast<char>(code_point)) ||
                              is_decimal_digit(static_cast<char>(code_point)))) {
      return std::string(1, static_cast<char>(code_point));
    }
    // NOTE: lone surrogates cannot occur in UTF-8 subjects; PCRE2 rejects them, so they match
    // nothing.
    if (code_point >= 0xD800 && code_point <= 0xDFFF) return "(?!)";
    return hex_escape(code_point);
  }

  // ClassContents after "[", up to and including "]", in "v" mode.
  bool character_class(std::string& out) {
    if (++depth_ > kMaxNestingDepth) return set_error("character classes are too deeply nested");
    const bool negated = consume('^');
    std::vector<ClassOperand> operands;
    enum class Kind { kUnion, kIntersection, kSubtraction } kind = Kind::kUnion;
    std::vector<std::string> bracket_items;  // union only
    std::vector<std::string> fragments;      // union only
    while (true) {
      if (at_end()) return set_error("unterminated character class");
      if (consume(']')) break;
      if (consume("&&") || consume("--")) {
        const Kind operation = input_[position_ - 1] == '&' ? Kind::kIntersection : Kind::kSubtraction;
        if (operands.size() != 1 || (kind != Kind::kUnion && kind != operation) ||
            !bracket_items.empty() || !fragments.empty()) {
          return set_error("invalid set operation in character class");
        }
        kind = operation;
        ClassOperand operand;
        if (!class_operand(operand)) return false;
        operands.push_back(std::move(operand));
        continue;
      }
      if (kind != Kind::kUnion) return set_error("invalid set operation in character class");
      ClassOperand operand;
      if (!class_operand(operand)) return false;
      // A range: single character "-" single character.
      if (operand.is_single_character && peek() == '-' && peek(1) != '-') {
        ++position_;
        ClassOperand high;
        if (!class_operand(high)) return false;
        if (!high.is_single_character || high.character < operand.character) {
          return set_error("invalid range in character class");
        }
        flush_pending_operands(operands, bracket_items, fragments);
        bracket_items.push_back(hex_escape(operand.character) + "-" + hex_escape(high.character));
        continue;
      }
      operands.push_back(std::move(operand));
      // Keep one operand aside in case "&&" or "--" follows; earlier ones join the union.
      if (operands.size() > 1) {
        ClassOperand last = std::move(operands.back());
        operands.pop_back();
        flush_pending_operands(operands, bracket_items, fragments);
        operands.push_back(std::move(last));
      }
    }
    --depth_;
    std::string positive;
    if (kind == Kind::kUnion) {
      flush_pending_operands(operands, bracket_items, fragments);
      std::string body;
      for (const std::string& item : bracket_items) body += item;
      if (fragments.empty()) {
        if (body.empty()) {
          out += negated ? std::string(kAnyCodePoint) : std::string("(?!)");
        } else {
          out += (negated ? "[^" : "[") + body + "]";
        }
        return true;
      }
      positive = "(?:";
      bool first = true;
      if (!body.empty()) {
        positive += "[" + body + "]";
        first = false;
      }
      for (const std::string& fragment : fragments) {
        if (!first) positive += "|";
        positive += fragment;
        first = false;
      }
      positive += ")";
    } else if (kind == Kind::kIntersection) {
      positive = "(?:";
      for (size_t i = 0; i + 1 < operands.size(); ++i) positive += "(?=" + as_fragment(operands[i]) + ")";
      positive += as_fragment(operands.back()) + ")";
    } else {
      positive = "(?:";
      for (size_t i = 1; i < operands.size(); ++i) positive += "(?!" + as_fragment(operands[i]) + ")";
      positive += as_fragment(operands.front()) + ")";
    }
    out += negated ? "(?:(?!" + positive + ")" + std::string(kAnyCodePoint) + ")" : positive;
    return true;
  }

  static std::string as_fragment(const ClassOperand& operand) {
    return operand.fragment.empty() ? "[" + operand.bracket_body + "]" : operand.fragment;
  }

  static void flush_pending_operands(std::vector<ClassOperand>& operands,
                                     std::vector<std::string>& bracket_items,
                                     std::vector<std::string>& fragments) {
    for (ClassOperand& operand : operands) {
      if (operand.fragment.empty()) {
        bracket_items.push_back(std::move(operand.bracket_body));
      } else {
        fragments.push_back(std::move(operand.fragment));
      }
    }
    operands.clear();
  }

  // ClassSetOperand: a nested class, a class escape or a single class set character.
  bool class_operand(ClassOperand& operand) {
    if (at_end()) return set_error("unterminated character class");
    const char c = peek();
    if (c == '[') {
      ++position_;
      return character_class(operand.fragment);
    }
    if (c == '\\') {
      ++position_;
      if (at_end()) return set_error("\\ at end of pattern");
      const char e = peek();
      if (e == 'd' || e == 'D' || e == 'w' || e == 'W') {
        ++position_;
        operand.bracket_body = std::string("\\") + e;
        return true;
      }
      if (e == 's') {
        ++position_;
        operand.bracket_body = kWhiteSpaceClassBody;
        return true;
      }
      if (e == 'S') {
        ++position_;
        operand.fragment = "[^" + std::string(kWhiteSpaceClassBody) + "]";
        return true;
      }
      if (e == 'p' || e == 'P') return property_escape(operand.bracket_body);
      if (e == 'q') return set_error("class string disjunctions (\\q) are not supported");
      char32_t code_point = 0;
      if (!character_escape(code_point, true)) return false;
      set_single(operand, code_point);
      return true;
    }
    // ClassSetSyntaxCharacter must be escaped in "v" mode; so must doubled punctuators.
    if (std::string_view("()[]{}/-|").find(c) != std::string_view::npos) {
      return set_error(std::string("\"") + c + "\" must be escaped in a character class");
    }
    if (peek(1) == c && std::string_view("&!#$%*+,.:;<=>?@^`~").find(c) != std::string_view::npos) {
      return set_error("reserved double punctuator in character class");
    }
    set_single(operand, next_code_point());
    return true;
  }

  static void set_single(ClassOperand& operand, char32_t code_point) {
    operand.is_single_character = true;
    operand.character = code_point;
    operand.bracket_body = hex_escape(code_point);
  }

  static constexpr int kMaxNestingDepth = 250;

  std::string_view input_;
  size_t position_ = 0;
  int depth_ = 0;
  std::string error_;
  int capture_count_ = 0;
  // The number of the capturing group that the last atom was, 0 when it was something else.
  int capturing_group_number_ = 0;
  std::vector<std::string> group_names_;
  std::vector<std::string> referenced_names_;
  std::vector<int> referenced_numbers_;
};

// Called by PCRE2 at each "(?C<n>)" that the translator put after capturing group n: fails the
// iteration when the group has just matched the empty string (JavaScript's RepeatMatcher).
int reject_empty_group_callout(pcre2_callout_block* block, void* /*data*/) {
  const uint32_t group = block->callout_number;
  if (group < block->capture_top &&
      block->offset_vector[2 * group] == block->offset_vector[2 * group + 1]) {
    return 1;  // positive: fail at this point and backtrack
  }
  return 0;
}

}  // namespace

Result<std::shared_ptr<const CompiledRegexp>, UrlPatternError> compile_regexp(
    std::string_view javascript_pattern, bool ignore_case) {
  auto translated = JavascriptRegexpTranslator(javascript_pattern).run();
  if (!translated) return fail(translated.error());
  // PCRE2_MATCH_UNSET_BACKREF: in JavaScript a reference to a group that has not matched (yet)
  // matches the empty string.
  uint32_t options =
      PCRE2_UTF | PCRE2_DOLLAR_ENDONLY | PCRE2_NEVER_BACKSLASH_C | PCRE2_MATCH_UNSET_BACKREF;
  if (ignore_case) options |= PCRE2_CASELESS;
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated->data()),
                                   translated->size(), options, &error_code, &error_offset, nullptr);
  if (code == nullptr) {
    PCRE2_UCHAR text[256];
    pcre2_get_error_message(error_code, text, sizeof text);
    return pattern_error("invalid regular expression /" + std::string(javascript_pattern) +
                         "/: " + std::string(reinterpret_cast<const char*>(text)));
  }
  // No JIT compilation: the patterns are few and the subjects are single URL components, which
  // the interpreter matches in microseconds, while the JIT compiler would be the largest part of
  // PCRE2's code made resident, in every process that compiles a pattern (about 0.4 MiB).
  return std::shared_ptr<const CompiledRegexp>(std::make_shared<CompiledRegexp>(code));
}

std::optional<std::vector<std::optional<std::string>>> exec_regexp(const CompiledRegexp& regexp,
                                                                   std::string_view input) {
  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match_data(
      pcre2_match_data_create_from_pattern(regexp.code(), nullptr), &pcre2_match_data_free);
  std::unique_ptr<pcre2_match_context, decltype(&pcre2_match_context_free)> match_context(
      pcre2_match_context_create(nullptr), &pcre2_match_context_free);
  if (!match_data || !match_context) return std::nullopt;
  pcre2_set_callout(match_context.get(), reject_empty_group_callout, nullptr);
  const int rc = pcre2_match(regexp.code(), reinterpret_cast<PCRE2_SPTR>(input.data()),
                             input.size(), 0, 0, match_data.get(), match_context.get());
  // NOTE: a negative rc is "no match" or an error (e.g. invalid UTF-8 in the subject, or a match
  // limit); neither is a match.
  if (rc < 0) return std::nullopt;
  uint32_t capture_count = 0;
  pcre2_pattern_info(regexp.code(), PCRE2_INFO_CAPTURECOUNT, &capture_count);
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match_data.get());
  std::vector<std::optional<std::string>> groups;
  groups.reserve(capture_count + 1);
  for (uint32_t i = 0; i <= capture_count; ++i) {
    if (static_cast<int>(i) >= rc || ovector[2 * i] == PCRE2_UNSET) {
      groups.emplace_back(std::nullopt);
    } else {
      groups.emplace_back(std::string(input.substr(ovector[2 * i], ovector[2 * i + 1] - ovector[2 * i])));
    }
  }
  return groups;
}

}  // namespace url_pattern
}  // namespace vc::web
