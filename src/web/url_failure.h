// Internal to the URL parser: the points at which the WHATWG URL standard's parser and host parser
// return failure, named after the validation error the standard raises there (or after the step
// where it has none). url_error.cpp maps each onto one UrlError; the parser only ever fails
// through url_failure(), so that table is the whole mapping.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "src/web/url.h"

namespace vc::web {

enum class UrlFailure {
  // URL parser
  kMissingSchemeNonRelativeUrl,   // no scheme state: no base
  kMissingSchemeOpaqueBase,       // no scheme state: base has an opaque path and c is not "#"
  kHostMissing,                   // authority/host state: "user@", ":port" or "" as a host
  kPortOutOfRange,                // port state: above 65535
  kPortInvalid,                   // port state: a code point that is not a digit
  kInputTooLong,                  // input or result beyond 4 GiB (our limit, not a standard step)
  // state-override only failures (setters and URL Pattern's canonicalisation)
  kOverrideSchemeStartNotAlpha,   // scheme start state: c is not an ASCII alpha
  kOverrideSchemeInvalidCodePoint,  // scheme state: c is not a scheme code point nor ":"
  kOverrideHostnameWithPort,      // host state: ":" with the hostname state as override
  kOverrideHostEmptyWithUserinfoOrPort,  // host state: empty host but credentials or a port
  kOverridePortEmpty,             // port state: no digits before the end
  // host parser
  kIpv6Unclosed,
  kIpv6InvalidCompression,
  kIpv6TooManyPieces,
  kIpv6MultipleCompression,
  kIpv6InvalidCodePoint,
  kIpv6TooFewPieces,
  kIpv4InIpv6TooManyPieces,
  kIpv4InIpv6InvalidCodePoint,
  kIpv4InIpv6OutOfRangePart,
  kIpv4InIpv6TooFewParts,
  kIpv4TooManyParts,
  kIpv4NonNumericPart,
  kIpv4OutOfRangePart,
  kHostInvalidCodePoint,          // opaque-host parser: a forbidden host code point
  kDomainToAscii,                 // domain parser: Unicode ToASCII failed
  kDomainInvalidUtf8,             // host parser: the percent-decoded host is not UTF-8
  kDomainEmpty,                   // domain parser: ToASCII gave the empty string
  kDomainInvalidCodePoint,        // domain parser: a forbidden domain code point
};

// The UrlError that a failure point reports.
UrlError url_failure(UrlFailure failure);

// parse_host and domain_to_ascii, writing their result into host / result (which they may
// change even on failure) and returning the error, if any. They save the parser the moves of
// the host through Result values.
std::optional<UrlError> parse_host_into(std::string_view input, bool is_opaque,
                                        std::optional<Host>& host);
std::optional<UrlError> domain_to_ascii_into(std::string_view domain, std::string& result);

}  // namespace vc::web
