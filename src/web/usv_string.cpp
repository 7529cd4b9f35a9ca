#include "src/web/usv_string.h"

#include <cstdint>

namespace vc::web {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Walks text with the WHATWG UTF-8 decoder and calls on_valid(begin, end) for each run of
// well-formed bytes and on_error() for each U+FFFD the decoder would produce. Returns early
// (false) as soon as a callback returns false.
template <class OnValid, class OnError>
void decode_utf8(std::string_view text, OnValid on_valid, OnError on_error) {
  size_t run_start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    int needed = 0;
    unsigned char lower = 0x80, upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      if (lead == 0xE0) lower = 0xA0;
      if (lead == 0xED) upper = 0x9F;  // no UTF-8-encoded surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      if (lead == 0xF0) lower = 0x90;
      if (lead == 0xF4) upper = 0x8F;  // nothing above U+10FFFF
    }
    size_t j = i + 1;
    int seen = 0;
    while (needed > 0 && seen < needed && j < text.size()) {
      const auto byte = static_cast<unsigned char>(text[j]);
      if (byte < lower || byte > upper) break;
      lower = 0x80;
      upper = 0xBF;
      ++seen;
      ++j;
    }
    if (needed > 0 && seen == needed) {
      i = j;
      continue;
    }
    // Ill-formed: the lead byte and the continuation bytes accepted so far form one maximal
    // subpart and become one U+FFFD; the byte that broke the sequence is decoded afresh.
    if (!on_valid(run_start, i)) return;
    if (!on_error()) return;
    i = needed > 0 ? j : i + 1;
    run_start = i;
  }
  on_valid(run_start, text.size());
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The value of the "\uXXXX" escape at text[pos], or -1 if there is none.
long escape_at(std::string_view text, size_t pos) {
  if (pos + 6 > text.size() || text[pos] != '\\' || text[pos + 1] != 'u') return -1;
  long value = 0;
  for (size_t k = pos + 2; k < pos + 6; ++k) {
    if (!is_hex(text[k])) return -1;
    const char c = text[k];
    value = value * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return value;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  bool valid = true;
  decode_utf8(
      text, [](size_t, size_t) { return true; },
      [&valid] {
        valid = false;
        return false;
      });
  return valid;
}

std::string to_usv_string(std::string_view text) {
  std::string output;
  output.reserve(text.size() + 8);
  decode_utf8(
      text,
      [&](size_t begin, size_t end) {
        output.append(text.substr(begin, end - begin));
        return true;
      },
      [&] {
        output.append(kReplacementCharacter);
        return true;
      });
  return output;
}

std::string replace_lone_surrogate_escapes(std::string_view json_text) {
  // Without a "\u" anywhere there is no escape to look at: the text stays as it is.
  if (json_text.find("\\u") == std::string_view::npos) return std::string(json_text);
  std::string output;
  output.reserve(json_text.size());
  bool in_string = false;
  for (size_t i = 0; i < json_text.size(); ++i) {
    const char c = json_text[i];
    if (!in_string || c != '\\') {
      if (c == '"') in_string = !in_string;
      output.push_back(c);
      continue;
    }
    const long value = escape_at(json_text, i);
    if (value < 0) {  // another escape ("\n", "\\", "\""): copy it whole
      output.append(json_text.substr(i, 2));
      ++i;
      continue;
    }
    if (value >= 0xD800 && value <= 0xDBFF) {
      const long next = escape_at(json_text, i + 6);
      if (next >= 0xDC00 && next <= 0xDFFF) {  // a proper pair
        output.append(json_text.substr(i, 12));
        i += 11;
        continue;
      }
      output.append("\\uFFFD");
    } else if (value >= 0xDC00 && value <= 0xDFFF) {
      output.append("\\uFFFD");
    } else {
      output.append(json_text.substr(i, 6));
    }
    i += 5;
  }
  return output;
}

}  // namespace vc::web
