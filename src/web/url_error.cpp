// The one place where the URL parser's failure points meet the fixed error texts.
#include <array>
#include <utility>

#include "src/web/url.h"
#include "src/web/url_failure.h"

namespace vc::web {
namespace {

// Every failure point of the parser and the error it reports. Many points share one text: the
// texts are a fixed list that pages see, so each point takes the text that names what is wrong
// with the input from its author's point of view.
constexpr std::pair<UrlFailure, UrlError> kFailureTable[] = {
    {UrlFailure::kMissingSchemeNonRelativeUrl, UrlError::kRelativeUrlWithoutBase},
    {UrlFailure::kMissingSchemeOpaqueBase, UrlError::kRelativeUrlWithCannotBeABaseBase},
    {UrlFailure::kHostMissing, UrlError::kEmptyHost},
    {UrlFailure::kPortOutOfRange, UrlError::kInvalidPortNumber},
    {UrlFailure::kPortInvalid, UrlError::kInvalidPortNumber},
    {UrlFailure::kInputTooLong, UrlError::kOverflow},
    // NOTE: a value that cannot start or be a scheme would, without an override, make the input
    // a relative URL; with no base to resolve against, that is the text that fits.
    {UrlFailure::kOverrideSchemeStartNotAlpha, UrlError::kRelativeUrlWithoutBase},
    {UrlFailure::kOverrideSchemeInvalidCodePoint, UrlError::kRelativeUrlWithoutBase},
    // ":" is not allowed in a host name.
    {UrlFailure::kOverrideHostnameWithPort, UrlError::kInvalidDomainCharacter},
    {UrlFailure::kOverrideHostEmptyWithUserinfoOrPort, UrlError::kEmptyHost},
    {UrlFailure::kOverridePortEmpty, UrlError::kInvalidPortNumber},
    {UrlFailure::kIpv6Unclosed, UrlError::kInvalidIpv6Address},
    {UrlFailure::kIpv6InvalidCompression, UrlError::kInvalidIpv6Address},
    {UrlFailure::kIpv6TooManyPieces, UrlError::kInvalidIpv6Address},
    {UrlFailure::kIpv6MultipleCompression, UrlError::kInvalidIpv6Address},
    {UrlFailure::kIpv6InvalidCodePoint, UrlError::kInvalidIpv6Address},
    {UrlFailure::kIpv6TooFewPieces, UrlError::kInvalidIpv6Address},
    // An IPv4 address inside brackets is still part of an IPv6 address.
    {UrlFailure::kIpv4InIpv6TooManyPieces, UrlError::kInvalidIpv6Address},
    {UrlFailure::kIpv4InIpv6InvalidCodePoint, UrlError::kInvalidIpv6Address},
    {UrlFailure::kIpv4InIpv6OutOfRangePart, UrlError::kInvalidIpv6Address},
    {UrlFailure::kIpv4InIpv6TooFewParts, UrlError::kInvalidIpv6Address},
    {UrlFailure::kIpv4TooManyParts, UrlError::kInvalidIpv4Address},
    {UrlFailure::kIpv4NonNumericPart, UrlError::kInvalidIpv4Address},
    {UrlFailure::kIpv4OutOfRangePart, UrlError::kInvalidIpv4Address},
    {UrlFailure::kHostInvalidCodePoint, UrlError::kInvalidDomainCharacter},
    {UrlFailure::kDomainToAscii, UrlError::kInvalidInternationalDomainName},
    // Bytes that are not UTF-8 decode to U+FFFD, which ToASCII rejects.
    {UrlFailure::kDomainInvalidUtf8, UrlError::kInvalidInternationalDomainName},
    // Only IDNA mapping can empty a non-empty host ("%C2%AD" is a soft hyphen, mapped to nothing).
    {UrlFailure::kDomainEmpty, UrlError::kEmptyHost},
    {UrlFailure::kDomainInvalidCodePoint, UrlError::kInvalidDomainCharacter},
};

constexpr bool table_is_in_enum_order() {
  for (size_t i = 0; i < std::size(kFailureTable); ++i) {
    if (static_cast<size_t>(kFailureTable[i].first) != i) return false;
  }
  return static_cast<size_t>(UrlFailure::kDomainInvalidCodePoint) + 1 == std::size(kFailureTable);
}
static_assert(table_is_in_enum_order(), "kFailureTable must list every UrlFailure, in order");

}  // namespace

UrlError url_failure(UrlFailure failure) {
  return kFailureTable[static_cast<size_t>(failure)].second;
}

std::string_view url_error_text(UrlError error) {
  switch (error) {
    case UrlError::kEmptyHost: return "empty host";
    case UrlError::kInvalidInternationalDomainName: return "invalid international domain name";
    case UrlError::kInvalidPortNumber: return "invalid port number";
    case UrlError::kInvalidIpv4Address: return "invalid IPv4 address";
    case UrlError::kInvalidIpv6Address: return "invalid IPv6 address";
    case UrlError::kInvalidDomainCharacter: return "invalid domain character";
    case UrlError::kRelativeUrlWithoutBase: return "relative URL without a base";
    case UrlError::kRelativeUrlWithCannotBeABaseBase:
      return "relative URL with a cannot-be-a-base base";
    case UrlError::kOverflow: return "URLs more than 4 GB are not supported";
  }
  return "relative URL without a base";  // unreachable: the switch covers every value
}

}  // namespace vc::web
