// https://url.spec.whatwg.org/#percent-encoded-bytes
#include "src/web/percent_encode.h"

#include <array>
#include <cstdint>

namespace vc::web {
namespace {

constexpr uint8_t bit(PercentEncodeSet set) { return uint8_t(1u << static_cast<unsigned>(set)); }

// One byte of flags per byte value: bit n is set when the byte is in PercentEncodeSet n. The sets
// nest, so each is built from the one it extends, in the standard's wording.
constexpr std::array<uint8_t, 256> build_sets() {
  std::array<uint8_t, 256> table{};
  auto add = [&table](PercentEncodeSet set, std::string_view code_points) {
    for (char c : code_points) table[static_cast<unsigned char>(c)] |= bit(set);
  };
  auto extend = [&table](PercentEncodeSet set, PercentEncodeSet base) {
    for (auto& flags : table) {
      if (flags & bit(base)) flags |= bit(set);
    }
  };
  // C0 control percent-encode set: C0 controls and all code points greater than U+007E (~).
  for (unsigned b = 0; b < 256; ++b) {
    if (b < 0x20 || b > 0x7E) table[b] |= bit(PercentEncodeSet::kC0Control);
  }
  // Fragment percent-encode set: C0 control set and U+0020 SPACE, ", <, >, `.
  extend(PercentEncodeSet::kFragment, PercentEncodeSet::kC0Control);
  add(PercentEncodeSet::kFragment, " \"<>`");
  // Query percent-encode set: C0 control set and U+0020 SPACE, ", #, <, >.
  extend(PercentEncodeSet::kQuery, PercentEncodeSet::kC0Control);
  add(PercentEncodeSet::kQuery, " \"#<>");
  // Special-query percent-encode set: query set and '.
  extend(PercentEncodeSet::kSpecialQuery, PercentEncodeSet::kQuery);
  add(PercentEncodeSet::kSpecialQuery, "'");
  // Path percent-encode set: query set and ?, ^, `, {, }.
  extend(PercentEncodeSet::kPath, PercentEncodeSet::kQuery);
  add(PercentEncodeSet::kPath, "?^`{}");
  // Userinfo percent-encode set: path set and /, :, ;, =, @, [ to ], |.
  extend(PercentEncodeSet::kUserinfo, PercentEncodeSet::kPath);
  add(PercentEncodeSet::kUserinfo, "/:;=@[\\]|");
  // Component percent-encode set: userinfo set and $ to &, +, ",".
  extend(PercentEncodeSet::kComponent, PercentEncodeSet::kUserinfo);
  add(PercentEncodeSet::kComponent, "$%&+,");
  // application/x-www-form-urlencoded percent-encode set: component set and !, ' to ), ~.
  extend(PercentEncodeSet::kFormUrlencoded, PercentEncodeSet::kComponent);
  add(PercentEncodeSet::kFormUrlencoded, "!'()~");
  return table;
}

constexpr std::array<uint8_t, 256> kSets = build_sets();
constexpr char kUpperHex[] = "0123456789ABCDEF";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool in_percent_encode_set(PercentEncodeSet set, unsigned char byte) {
  return (kSets[byte] & bit(set)) != 0;
}

void append_percent_encoded_byte(unsigned char byte, std::string& output) {
  const char encoded[3] = {'%', kUpperHex[byte >> 4], kUpperHex[byte & 0xF]};
  output.append(encoded, 3);
}

// https://url.spec.whatwg.org/#string-percent-encode-after-encoding with UTF-8.
// NOTE: with UTF-8 the encoder never fails (the input is a scalar value string), so the
// potentialError loop runs once and the "%26%23…%3B" step never applies.
void append_utf8_percent_encoded(std::string_view input, PercentEncodeSet set,
                                 std::string& output) {
  // 2. spaceAsPlus is true only for the application/x-www-form-urlencoded set.
  const bool space_as_plus = set == PercentEncodeSet::kFormUrlencoded;
  const uint8_t mask = bit(set);
  const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
  size_t run_start = 0;
  for (size_t i = 0; i < input.size(); ++i) {
    // OPTIMIZATION: skip eight bytes at a time while none of them is in the set (long queries
    // and paths are mostly such runs); one test per eight bytes instead of one per byte.
    while (i + 8 <= input.size() &&
           ((kSets[bytes[i]] | kSets[bytes[i + 1]] | kSets[bytes[i + 2]] | kSets[bytes[i + 3]] |
             kSets[bytes[i + 4]] | kSets[bytes[i + 5]] | kSets[bytes[i + 6]] |
             kSets[bytes[i + 7]]) &
            mask) == 0) {
      i += 8;
    }
    if (i >= input.size()) break;
    const unsigned char byte = bytes[i];
    if (!(kSets[byte] & mask)) continue;  // 7.3.4. not in the set: appended as is (in a run)
    output.append(input.data() + run_start, i - run_start);
    run_start = i + 1;
    // 7.3.1. spaceAsPlus and a space: append "+".
    if (space_as_plus && byte == ' ') {
      output.push_back('+');
      continue;
    }
    // 7.3.5. Otherwise percent-encode the byte.
    append_percent_encoded_byte(byte, output);
  }
  output.append(input.data() + run_start, input.size() - run_start);
}

std::string utf8_percent_encode(std::string_view input, PercentEncodeSet set) {
  std::string output;
  output.reserve(input.size());
  append_utf8_percent_encoded(input, set, output);
  return output;
}

bool starts_with_two_hex_digits(std::string_view text) {
  return text.size() >= 2 && hex_value(text[0]) >= 0 && hex_value(text[1]) >= 0;
}

// https://url.spec.whatwg.org/#percent-decode
std::string percent_decode(std::string_view input) {
  // 1. Let output be an empty byte sequence.
  std::string output;
  output.reserve(input.size());
  // 2. For each byte in input:
  for (size_t i = 0; i < input.size(); ++i) {
    // 2.1.–2.2. Not "%", or "%" not followed by two hex digits: append the byte.
    if (input[i] != '%' || !starts_with_two_hex_digits(input.substr(i + 1))) {
      output.push_back(input[i]);
      continue;
    }
    // 2.3.1.–2.3.3. Append the byte the two hex digits give and skip them.
    output.push_back(static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2])));
    i += 2;
  }
  // 3. Return output.
  return output;
}

}  // namespace vc::web
