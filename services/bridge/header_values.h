// Checks and reads of header values shared by the request transport and the channel-fetch
// command.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vc::services::bridge {

// Whether every byte of value is visible ASCII (0x20 to 0x7E) or a tab: a header value that can
// be read as a string.
bool is_visible_ascii(std::string_view value);

// A decimal unsigned number: an optional "+", then one or more ASCII digits, at most max. No
// "-", no spaces. nullopt for anything else. "+7" and "007" are 7.
std::optional<uint64_t> parse_decimal(std::string_view text, uint64_t max);

}  // namespace vc::services::bridge
