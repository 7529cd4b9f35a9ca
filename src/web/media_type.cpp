#include "src/web/media_type.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vc::web {
namespace {

bool is_ows(char c) { return c == ' ' || c == '\t'; }

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Consumes a token at the front of rest; empty when there is none.
std::string_view take_token(std::string_view& rest) {
  size_t length = 0;
  while (length < rest.size() && is_token_char(rest[length])) ++length;
  std::string_view token = rest.substr(0, length);
  rest.remove_prefix(length);
  return token;
}

void skip_ows(std::string_view& rest) {
  while (!rest.empty() && is_ows(rest.front())) rest.remove_prefix(1);
}

// quoted-string = DQUOTE *( qdtext / quoted-pair ) DQUOTE, at the front of rest (which starts
// with the opening quote); the unquoted value, or nullopt when it is not closed.
std::optional<std::string> take_quoted_string(std::string_view& rest) {
  std::string value;
  size_t i = 1;
  while (i < rest.size()) {
    const unsigned char c = static_cast<unsigned char>(rest[i]);
    if (c == '"') {
      rest.remove_prefix(i + 1);
      return value;
    }
    if (c == '\\') {
      // quoted-pair = "\" ( HTAB / SP / VCHAR / obs-text )
      if (i + 1 >= rest.size()) return std::nullopt;
      const unsigned char next = static_cast<unsigned char>(rest[i + 1]);
      if (next != '\t' && (next < 0x20 || next == 0x7F)) return std::nullopt;
      value += static_cast<char>(next);
      i += 2;
      continue;
    }
    // qdtext = HTAB / SP / %x21 / %x23-5B / %x5D-7E / obs-text
    if (c != '\t' && (c < 0x20 || c == 0x7F)) return std::nullopt;
    value += static_cast<char>(c);
    ++i;
  }
  return std::nullopt;
}

}  // namespace

bool is_token_char(char c) {
  // tchar = "!" / "#" / "$" / "%" / "&" / "'" / "*" / "+" / "-" / "." / "^" / "_" / "`" / "|" /
  //         "~" / DIGIT / ALPHA
  const unsigned char u = static_cast<unsigned char>(c);
  if (u >= 0x80) return false;
  return std::isalnum(u) || (c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

std::optional<MediaType> parse_media_type(std::string_view text) {
  std::string_view rest = text;
  skip_ows(rest);
  while (!rest.empty() && is_ows(rest.back())) rest.remove_suffix(1);

  MediaType media;
  const std::string_view type = take_token(rest);
  if (type.empty() || rest.empty() || rest.front() != '/') return std::nullopt;
  rest.remove_prefix(1);
  const std::string_view subtype = take_token(rest);
  if (subtype.empty()) return std::nullopt;
  media.type = lower(type);
  media.subtype = lower(subtype);

  // parameters = *( OWS ";" OWS [ parameter ] )
  while (true) {
    skip_ows(rest);
    if (rest.empty()) return media;
    if (rest.front() != ';') return std::nullopt;
    rest.remove_prefix(1);
    skip_ows(rest);
    if (rest.empty() || rest.front() == ';') continue;  // the parameter is optional
    const std::string_view name = take_token(rest);
    if (name.empty() || rest.empty() || rest.front() != '=') return std::nullopt;
    rest.remove_prefix(1);
    std::string value;
    if (!rest.empty() && rest.front() == '"') {
      auto quoted = take_quoted_string(rest);
      if (!quoted) return std::nullopt;
      value = std::move(*quoted);
    } else {
      value = std::string(take_token(rest));
      if (value.empty()) return std::nullopt;
    }
    media.parameters.emplace_back(lower(name), std::move(value));
  }
}

}  // namespace vc::web
