// Semantic versions (Semantic Versioning 2.0.0, semver.org): parse the text form into its parts and
// print the canonical text back.
//
// Hand-written: Debian ships no C++ semantic-version library, and the shell needs only parsing,
// equality and printing of its own version. Not implemented: precedence ordering (nothing in the
// shell compares versions by age); versions with a leading "v" or other loose forms (rejected).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "src/web/result.h"

namespace vc::context {

// Why a version text is not a semantic version.
enum class SemVerError {
  kMissingComponent,  // fewer than three dot-separated numbers before "-" or "+"
  kInvalidNumber,     // a version number (or numeric pre-release identifier) that is empty,
                      // has a leading zero, contains a non-digit or exceeds 64 bits
  kEmptyIdentifier,   // an empty pre-release or build identifier ("1.0.0-", "1.0.0-a..b")
  kInvalidCharacter,  // a character outside [0-9A-Za-z-] in a pre-release or build identifier
};

// The fixed text of an error, e.g. "invalid version number".
std::string_view semver_error_text(SemVerError error);

struct SemVer {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  // Dot-separated identifiers after "-"; empty when the version has no pre-release part.
  std::vector<std::string> pre_release;
  // Dot-separated identifiers after "+"; empty when the version has no build metadata.
  std::vector<std::string> build;

  // NOTE: equality compares every part, build metadata included; semver.org's precedence
  // (which ignores build metadata) is not what "the same version" means for the shell.
  bool operator==(const SemVer&) const = default;
};

// Parses the whole of text as a semantic version; no surrounding white space is allowed.
// Thread-safe.
web::Result<SemVer, SemVerError> parse_semver(std::string_view text);

// The canonical text: major.minor.patch, then "-" and the pre-release identifiers joined by "."
// if there are any, then "+" and the build identifiers joined by "." if there are any.
std::string to_string(const SemVer& version);

}  // namespace vc::context
