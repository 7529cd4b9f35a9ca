/*
 * Checks header text byte by byte and reads decimal numbers from it, without throwing on bad
 * input.
 */
#include "services/bridge/header_values.h"

#include <algorithm>

namespace vc::services::bridge {

bool is_visible_ascii(std::string_view value) {
  return std::all_of(value.begin(), value.end(),
                     [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

std::optional<uint64_t> parse_decimal(std::string_view text, uint64_t max) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so value cannot overflow. With max 255 and value 25, digit 5
    // passes (250 / 10 = 25) and digit 6 fails (249 / 10 = 24).
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace vc::services::bridge
