/*
 * Parses a semantic version into three numbers and two identifier lists, and writes one back as
 * text. parse_semver cuts the text at "+" and "-", reads the core itself and hands the two tails
 * to parse_identifiers; the first failing part, from left to right, decides the error. Since
 * leading zeros are refused in the numbers and identifiers stay text, to_string gives back exactly
 * the text that was parsed.
 */
#include "src/context/semver.h"

#include <charconv>
#include <optional>

namespace vc::context {
namespace {

using web::fail;
using web::Result;

bool is_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A numeric identifier: digits only, no leading zero unless it is "0", fits 64 bits.
std::optional<uint64_t> parse_numeric_identifier(std::string_view text) {
  if (!is_digits(text) || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reports a value above 64 bits as an error, so 18446744073709551616 is refused
  // instead of wrapping.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Splits a dot-separated list of identifiers; numeric_rules applies the pre-release rule that a
// numeric identifier has no leading zero (build identifiers may have one).
Result<std::vector<std::string>, SemVerError> parse_identifiers(std::string_view text,
                                                                bool numeric_rules) {
  std::vector<std::string> identifiers;
  for (size_t start = 0;;) {
    size_t dot = text.find('.', start);
    std::string_view identifier =
        text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    // Catches "a..b", a trailing dot and an empty tail, as in "1.2.3-"; substr at the very end of
    // the text is valid and empty.
    if (identifier.empty()) return fail(SemVerError::kEmptyIdentifier);
    if (identifier.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"
                                     "ABCDEFGHIJKLMNOPQRSTUVWXYZ-") != std::string_view::npos) {
      return fail(SemVerError::kInvalidCharacter);
    }
    // In a pre-release "01" fails, but "0a" passes because it is not all digits.
    if (numeric_rules && is_digits(identifier) && !parse_numeric_identifier(identifier)) {
      return fail(SemVerError::kInvalidNumber);
    }
    identifiers.emplace_back(identifier);
    if (dot == std::string_view::npos) return identifiers;
    start = dot + 1;
  }
}

void append_joined(std::string& out, char lead, const std::vector<std::string>& identifiers) {
  for (size_t i = 0; i < identifiers.size(); ++i) {
    // An empty list writes nothing, not even the lead; the identifiers "rc" and "1" with '-' give
    // "-rc.1".
    out += i == 0 ? lead : '.';
    out += identifiers[i];
  }
}

}  // namespace

std::string_view semver_error_text(SemVerError error) {
  switch (error) {
    case SemVerError::kMissingComponent: return "expected major.minor.patch";
    case SemVerError::kInvalidNumber: return "invalid version number";
    case SemVerError::kEmptyIdentifier: return "empty identifier";
    case SemVerError::kInvalidCharacter: return "invalid character in identifier";
  }
  return "invalid version";
}

Result<SemVer, SemVerError> parse_semver(std::string_view text) {
  // The build metadata starts at the first "+"; the pre-release part at the first "-" before it
  // (a "-" inside build metadata or a pre-release identifier belongs to that identifier).
  size_t plus = text.find('+');
  // "1.2.3-rc.1+b-7" has plus at 10 and minus at 5, so the core is "1.2.3". With no "+" the npos
  // count takes the whole text.
  std::string_view before_build = text.substr(0, plus);
  size_t minus = before_build.find('-');
  std::string_view core = before_build.substr(0, minus);

  SemVer version;
  uint64_t* numbers[] = {&version.major, &version.minor, &version.patch};
  size_t start = 0;
  for (size_t i = 0; i < 3; ++i) {
    size_t dot = core.find('.', start);
    bool last = i == 2;
    if (last != (dot == std::string_view::npos)) return fail(SemVerError::kMissingComponent);
    auto number = parse_numeric_identifier(core.substr(start, last ? dot : dot - start));
    if (!number) return fail(SemVerError::kInvalidNumber);
    *numbers[i] = *number;
    // On the last pass dot is npos and start wraps to 0, which is well defined for size_t and no
    // longer read.
    start = dot + 1;
  }
  if (minus != std::string_view::npos) {
    auto pre = parse_identifiers(before_build.substr(minus + 1), /*numeric_rules=*/true);
    if (!pre) return fail(pre.error());
    version.pre_release = std::move(pre).value();
  }
  if (plus != std::string_view::npos) {
    auto build = parse_identifiers(text.substr(plus + 1), /*numeric_rules=*/false);
    if (!build) return fail(build.error());
    version.build = std::move(build).value();
  }
  return version;
}

std::string to_string(const SemVer& version) {
  std::string text = std::to_string(version.major) + '.' + std::to_string(version.minor) + '.' +
                     std::to_string(version.patch);
  append_joined(text, '-', version.pre_release);
  append_joined(text, '+', version.build);
  return text;
}

}  // namespace vc::context
