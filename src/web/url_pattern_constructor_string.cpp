// URL Pattern constructor string parser
// (https://urlpattern.spec.whatwg.org/#constructor-string-parsing): splits a shorthand such as
// "https://example.com/:category/*" into the components of a URLPatternInit.
#include "src/web/url_pattern_internals.h"

namespace vc::web {

namespace url_pattern {
namespace {

// https://urlpattern.spec.whatwg.org/#constructor-string-parser-state
enum class State {
  kInit,
  kProtocol,
  kAuthority,
  kUsername,
  kPassword,
  kHostname,
  kPort,
  kPathname,
  kSearch,
  kHash,
  kDone,
};

// https://urlpattern.spec.whatwg.org/#constructor-string-parser
//
// NOTE on the index wording: "token increment" is how far the loop moves after each step. The
// helpers that "change state" or "rewind" set it to 0 because they place token index themselves.
class ConstructorStringParser {
 public:
  ConstructorStringParser(std::u32string input, std::vector<Token> token_list)
      : input_(std::move(input)), token_list_(std::move(token_list)) {}

  // https://urlpattern.spec.whatwg.org/#parse-a-constructor-string (steps 2 onwards)
  Result<UrlPatternInit, UrlPatternError> run() {
    // 2. While token index is less than the token list's size:
    while (token_index_ < token_list_.size()) {
      // 2.1.
      token_increment_ = 1;
      // 2.2. At the end of the input:
      if (token_list_[token_index_].type == TokenType::kEnd) {
        // 2.2.1. Still in "init": no protocol terminator, so the string is relative.
        if (state_ == State::kInit) {
          // 2.2.1.1.
          rewind();
          // 2.2.1.2.–2.2.1.4. Find where the relative pattern begins.
          if (is_hash_prefix()) {
            change_state(State::kHash, 1);
          } else if (is_search_prefix()) {
            change_state(State::kSearch, 1);
          } else {
            change_state(State::kPathname, 0);
          }
          // 2.2.1.5.–2.2.1.6.
          token_index_ += token_increment_;
          continue;
        }
        // 2.2.2. In "authority": no "@", so no username or password.
        if (state_ == State::kAuthority) {
          rewind_and_set_state(State::kHostname);
          token_index_ += token_increment_;
          continue;
        }
        // 2.2.3.–2.2.4.
        change_state(State::kDone, 0);
        break;
      }
      // 2.3. Skip everything within "{ ... }" groupings.
      if (is_group_open()) {
        ++group_depth_;
        token_index_ += token_increment_;
        continue;
      }
      // 2.4.
      if (group_depth_ > 0) {
        if (is_group_close()) {
          --group_depth_;
        } else {
          token_index_ += token_increment_;
          continue;
        }
      }
      // 2.5. Switch on state.
      switch (state_) {
        case State::kInit:
          // 2.5 "init": a protocol suffix ":" ends the protocol.
          if (is_protocol_suffix()) rewind_and_set_state(State::kProtocol);
          break;
        case State::kProtocol:
          // 2.5 "protocol":
          if (is_protocol_suffix()) {
            // 1. Compile the protocol eagerly to learn whether it matches a special scheme.
            if (auto computed = compute_protocol_matches_special_scheme_flag(); !computed) {
              return fail(computed.error());
            }
            // 2.–6.
            State next_state = State::kPathname;
            size_t skip = 1;
            if (next_is_authority_slashes()) {
              next_state = State::kAuthority;
              skip = 3;
            } else if (protocol_matches_special_scheme_flag_) {
              next_state = State::kAuthority;
            }
            change_state(next_state, skip);
          }
          break;
        case State::kAuthority:
          // 2.5 "authority":
          if (is_identity_terminator()) {
            rewind_and_set_state(State::kUsername);
          } else if (is_pathname_start() || is_search_prefix() || is_hash_prefix()) {
            rewind_and_set_state(State::kHostname);
          }
          break;
        case State::kUsername:
          // 2.5 "username":
          if (is_password_prefix()) {
            change_state(State::kPassword, 1);
          } else if (is_identity_terminator()) {
            change_state(State::kHostname, 1);
          }
          break;
        case State::kPassword:
          // 2.5 "password":
          if (is_identity_terminator()) change_state(State::kHostname, 1);
          break;
        case State::kHostname:
          // 2.5 "hostname": ":" inside "[...]" belongs to an IPv6 address.
          if (is_ipv6_open()) {
            ++hostname_ipv6_bracket_depth_;
          } else if (is_ipv6_close()) {
            --hostname_ipv6_bracket_depth_;
          } else if (is_port_prefix() && hostname_ipv6_bracket_depth_ == 0) {
            change_state(State::kPort, 1);
          } else {
            change_state_at_pathname_search_or_hash();
          }
          break;
        case State::kPort:
          // 2.5 "port":
          change_state_at_pathname_search_or_hash();
          break;
        case State::kPathname:
          // 2.5 "pathname":
          if (is_search_prefix()) {
            change_state(State::kSearch, 1);
          } else if (is_hash_prefix()) {
            change_state(State::kHash, 1);
          }
          break;
        case State::kSearch:
          // 2.5 "search":
          if (is_hash_prefix()) change_state(State::kHash, 1);
          break;
        case State::kHash:
          // 2.5 "hash": do nothing.
          break;
        case State::kDone:
          // 2.5 "done": never reached (the loop breaks on entering it).
          break;
      }
      // 2.6.
      token_index_ += token_increment_;
    }
    // 3. A hostname without a port means the default port.
    if (result_.hostname && !result_.port) result_.port = "";
    // 4.
    return std::move(result_);
  }

 private:
  std::optional<std::string>* component(State state) {
    switch (state) {
      case State::kProtocol: return &result_.protocol;
      case State::kUsername: return &result_.username;
      case State::kPassword: return &result_.password;
      case State::kHostname: return &result_.hostname;
      case State::kPort: return &result_.port;
      case State::kPathname: return &result_.pathname;
      case State::kSearch: return &result_.search;
      case State::kHash: return &result_.hash;
      case State::kInit:
      case State::kAuthority:
      case State::kDone: break;
    }
    return nullptr;
  }

  // https://urlpattern.spec.whatwg.org/#change-state
  void change_state(State new_state, size_t skip) {
    // 1. Store the component that ends here.
    if (std::optional<std::string>* ending = component(state_)) *ending = make_component_string();
    // 2. Fill in the components that the string skipped over.
    if (state_ != State::kInit && new_state != State::kDone) {
      const bool before_hostname = state_ == State::kProtocol || state_ == State::kAuthority ||
                                   state_ == State::kUsername || state_ == State::kPassword;
      const bool up_to_port = before_hostname || state_ == State::kHostname || state_ == State::kPort;
      // 2.1.
      if (before_hostname &&
          (new_state == State::kPort || new_state == State::kPathname ||
           new_state == State::kSearch || new_state == State::kHash) &&
          !result_.hostname) {
        result_.hostname = "";
      }
      // 2.2.
      if (up_to_port && (new_state == State::kSearch || new_state == State::kHash) &&
          !result_.pathname) {
        result_.pathname = protocol_matches_special_scheme_flag_ ? "/" : "";
      }
      // 2.3.
      if ((up_to_port || state_ == State::kPathname) && new_state == State::kHash &&
          !result_.search) {
        result_.search = "";
      }
    }
    // 3.–6.
    state_ = new_state;
    token_index_ += skip;
    component_start_ = token_index_;
    token_increment_ = 0;
  }

  // The last steps of the "hostname" state and all of the "port" state: a "/" starts the
  // pathname, a "?" the search and a "#" the hash.
  void change_state_at_pathname_search_or_hash() {
    if (is_pathname_start()) {
      change_state(State::kPathname, 0);
    } else if (is_search_prefix()) {
      change_state(State::kSearch, 1);
    } else if (is_hash_prefix()) {
      change_state(State::kHash, 1);
    }
  }

  // https://urlpattern.spec.whatwg.org/#rewind
  void rewind() {
    token_index_ = component_start_;
    token_increment_ = 0;
  }

  // https://urlpattern.spec.whatwg.org/#rewind-and-set-state
  void rewind_and_set_state(State state) {
    rewind();
    state_ = state;
  }

  // https://urlpattern.spec.whatwg.org/#get-a-safe-token
  const Token& get_safe_token(size_t index) const {
    // 1. In range: that token; 2.–6. otherwise the last one, the end token.
    if (index < token_list_.size()) return token_list_[index];
    return token_list_.back();
  }

  // https://urlpattern.spec.whatwg.org/#is-a-non-special-pattern-char
  bool is_non_special_pattern_char(size_t index, std::string_view value) const {
    // 1.–2.
    const Token& token = get_safe_token(index);
    if (token.value != value) return false;
    // 3.–4.
    return token.type == TokenType::kChar || token.type == TokenType::kEscapedChar ||
           token.type == TokenType::kInvalidChar;
  }

  // https://urlpattern.spec.whatwg.org/#is-a-protocol-suffix
  bool is_protocol_suffix() const { return is_non_special_pattern_char(token_index_, ":"); }

  // https://urlpattern.spec.whatwg.org/#next-is-authority-slashes
  bool next_is_authority_slashes() const {
    return is_non_special_pattern_char(token_index_ + 1, "/") &&
           is_non_special_pattern_char(token_index_ + 2, "/");
  }

  // https://urlpattern.spec.whatwg.org/#is-an-identity-terminator
  bool is_identity_terminator() const { return is_non_special_pattern_char(token_index_, "@"); }

  // https://urlpattern.spec.whatwg.org/#is-a-password-prefix
  bool is_password_prefix() const { return is_non_special_pattern_char(token_index_, ":"); }

  // https://urlpattern.spec.whatwg.org/#is-a-port-prefix
  bool is_port_prefix() const { return is_non_special_pattern_char(token_index_, ":"); }

  // https://urlpattern.spec.whatwg.org/#is-a-pathname-start
  bool is_pathname_start() const { return is_non_special_pattern_char(token_index_, "/"); }

  // https://urlpattern.spec.whatwg.org/#is-a-search-prefix
  bool is_search_prefix() const {
    // 1.
    if (is_non_special_pattern_char(token_index_, "?")) return true;
    // 2.
    if (token_list_[token_index_].value != "?") return false;
    // 3.–4.
    if (token_index_ == 0) return true;
    // 5.–7. A "?" after a group is its modifier, not a search prefix.
    const Token& previous_token = get_safe_token(token_index_ - 1);
    return previous_token.type != TokenType::kName && previous_token.type != TokenType::kRegexp &&
           previous_token.type != TokenType::kClose && previous_token.type != TokenType::kAsterisk;
  }

  // https://urlpattern.spec.whatwg.org/#is-a-hash-prefix
  bool is_hash_prefix() const { return is_non_special_pattern_char(token_index_, "#"); }

  // https://urlpattern.spec.whatwg.org/#is-a-group-open
  bool is_group_open() const { return token_list_[token_index_].type == TokenType::kOpen; }

  // https://urlpattern.spec.whatwg.org/#is-a-group-close
  bool is_group_close() const { return token_list_[token_index_].type == TokenType::kClose; }

  // https://urlpattern.spec.whatwg.org/#is-an-ipv6-open
  bool is_ipv6_open() const { return is_non_special_pattern_char(token_index_, "["); }

  // https://urlpattern.spec.whatwg.org/#is-an-ipv6-close
  bool is_ipv6_close() const { return is_non_special_pattern_char(token_index_, "]"); }

  // https://urlpattern.spec.whatwg.org/#make-a-component-string
  std::string make_component_string() const {
    // 1.–5. The input between the component's first token and the current one.
    const Token& token = token_list_[token_index_];
    const size_t component_start_input_index = get_safe_token(component_start_).index;
    const size_t end_index = token.index;
    // 6. NOTE: the two indices are code point positions.
    if (end_index <= component_start_input_index) return "";
    return encode_utf8(std::u32string_view(input_).substr(component_start_input_index,
                                                          end_index - component_start_input_index));
  }

  // https://urlpattern.spec.whatwg.org/#compute-protocol-matches-a-special-scheme-flag
  Result<void, UrlPatternError> compute_protocol_matches_special_scheme_flag() {
    // 1.–2.
    const std::string protocol_string = make_component_string();
    auto protocol_component =
        compile_component(protocol_string, canonicalize_protocol, default_options());
    if (!protocol_component) {
      return pattern_error("invalid protocol pattern \"" + protocol_string +
                           "\": " + protocol_component.error().message);
    }
    // 3.
    if (protocol_component_matches_special_scheme(*protocol_component)) {
      protocol_matches_special_scheme_flag_ = true;
    }
    return Result<void, UrlPatternError>::ok();
  }

  std::u32string input_;
  std::vector<Token> token_list_;
  // Initially a new URLPatternInit (every member absent).
  UrlPatternInit result_;
  // Initially 0.
  size_t component_start_ = 0;
  // Initially 0.
  size_t token_index_ = 0;
  // Initially 1.
  size_t token_increment_ = 1;
  // Initially 0.
  size_t group_depth_ = 0;
  // Initially 0.
  int hostname_ipv6_bracket_depth_ = 0;
  // Initially false.
  bool protocol_matches_special_scheme_flag_ = false;
  // Initially "init".
  State state_ = State::kInit;
};

}  // namespace
}  // namespace url_pattern

// https://urlpattern.spec.whatwg.org/#parse-a-constructor-string
Result<UrlPatternInit, UrlPatternError> parse_constructor_string(std::string_view input) {
  // 1. A parser over the leniently tokenized input (the lenient policy cannot fail).
  std::u32string code_points = url_pattern::decode_utf8(input);
  auto token_list = url_pattern::tokenize(code_points, url_pattern::TokenizePolicy::kLenient);
  if (!token_list) return fail(token_list.error());
  // 2.–4.
  return url_pattern::ConstructorStringParser(std::move(code_points), std::move(*token_list)).run();
}

}  // namespace vc::web
