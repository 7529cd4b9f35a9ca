/*
 * Converts between bytes and text one group at a time, treating 4 bytes as a 32-bit number written
 * with 5 digits in base 85. Encoding looks digits up in the alphabet; decoding uses a reverse
 * table built from it at compile time. Both check the total length first, so empty input passes
 * and gives empty output.
 */
#include "src/web/z85.h"

#include <array>

namespace vc::web {
namespace {

// ZeroMQ RFC 32, "Formal specification": the alphabet, in digit order.
constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
static_assert(kAlphabet.size() == 85);

constexpr std::array<int8_t, 256> make_digit_table() {
  std::array<int8_t, 256> table{};
  // Zero is the digit of '0', so bytes outside the alphabet need -1 as their mark; the largest
  // digit, 84, still fits int8_t.
  for (auto& digit : table) digit = -1;
  for (size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  }
  return table;
}
constexpr std::array<int8_t, 256> kDigitOf = make_digit_table();

}  // namespace

std::string_view z85_error_text(Z85Error error) {
  switch (error) {
    case Z85Error::kBadInputLength:
      return "Z85 input length is not a multiple of 4";
    case Z85Error::kBadTextLength:
      return "Z85 text length is not a multiple of 5";
    case Z85Error::kBadCharacter:
      return "Z85 text holds a character outside its alphabet";
    case Z85Error::kOverflow:
      return "Z85 group exceeds 32 bits";
  }
  return "invalid Z85";
}

Result<std::string, Z85Error> z85_encode(std::span<const uint8_t> data) {
  if (data.size() % 4 != 0) return fail(Z85Error::kBadInputLength);
  std::string text(data.size() / 4 * 5, '\0');
  for (size_t group = 0; group < data.size() / 4; ++group) {
    uint32_t value = 0;
    for (size_t k = 0; k < 4; ++k) value = (value << 8) | data[group * 4 + k];
    // Most significant digit first: fill the group's 5 characters from the right.
    for (size_t k = 5; k-- > 0;) {
      // Bytes 00 00 00 56 give 86, which is 1 * 85 + 1: two passes store '1', the other three '0',
      // for "00011".
      text[group * 5 + k] = kAlphabet[value % 85];
      value /= 85;
    }
  }
  return text;
}

Result<std::vector<uint8_t>, Z85Error> z85_decode(std::string_view text) {
  if (text.size() % 5 != 0) return fail(Z85Error::kBadTextLength);
  std::vector<uint8_t> data;
  data.reserve(text.size() / 5 * 4);
  for (size_t group = 0; group < text.size() / 5; ++group) {
    uint64_t value = 0;
    for (size_t k = 0; k < 5; ++k) {
      const int8_t digit = kDigitOf[static_cast<unsigned char>(text[group * 5 + k])];
      if (digit < 0) return fail(Z85Error::kBadCharacter);
      value = value * 85 + static_cast<uint64_t>(digit);
    }
    // Five digits reach 85^5 - 1 = 4437053124, above the 32-bit limit of 4294967295, so value is
    // 64 bits wide and checked before it is cut into bytes.
    if (value > 0xFFFFFFFFu) return fail(Z85Error::kOverflow);
    for (int shift = 24; shift >= 0; shift -= 8) data.push_back(static_cast<uint8_t>(value >> shift));
  }
  return data;
}

}  // namespace vc::web
