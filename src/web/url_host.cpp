// Hosts of the WHATWG URL standard (reference/url.bs, "Hosts (domains and IP addresses)"):
// the host parser with its IPv4, IPv6 and opaque-host parsers, the domain parser (IDNA through
// ICU's UTS #46 implementation) and the host serializer.
#include <unicode/uidna.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "src/web/percent_encode.h"
#include "src/web/url.h"
#include "src/web/url_failure.h"
#include "src/web/usv_string.h"
#include "src/web/uts46.h"

namespace vc::web {
namespace {

// The error of a failure point, for the parsers below (which return std::optional<UrlError>).
UrlError host_failure(UrlFailure failure) { return url_failure(failure); }

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_hex_digit(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int hex_digit_value(char c) {
  if (is_ascii_digit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// https://url.spec.whatwg.org/#forbidden-host-code-point
constexpr bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00: case 0x09: case 0x0A: case 0x0D: case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// https://url.spec.whatwg.org/#forbidden-domain-code-point: a forbidden host code point, a C0
// control, "%" or U+007F DELETE (as a table: it is tested for every byte of every domain).
constexpr std::array<bool, 256> build_forbidden_domain_code_points() {
  std::array<bool, 256> table{};
  for (unsigned c = 0; c < 256; ++c) {
    table[c] = is_forbidden_host_code_point(static_cast<unsigned char>(c)) || c <= 0x1F ||
               c == '%' || c == 0x7F;
  }
  return table;
}
constexpr std::array<bool, 256> kForbiddenDomainCodePoint = build_forbidden_domain_code_points();

// Splits input on "." into at most kMax parts; returns the number of parts, or kMax + 1 when
// there are more (the callers only need to know that there are too many).
template <size_t kMax>
size_t strictly_split_on_dot(std::string_view input, std::array<std::string_view, kMax>& parts) {
  size_t count = 0;
  size_t start = 0;
  while (true) {
    const size_t dot = input.find('.', start);
    const std::string_view part =
        input.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (count == kMax) return kMax + 1;
    parts[count++] = part;
    if (dot == std::string_view::npos) return count;
    start = dot + 1;
  }
}

// https://url.spec.whatwg.org/#ipv4-number-parser
// NOTE: the tuple's validation-error flag is dropped (we report no validation errors). Values
// above 2^32 saturate there: every caller rejects anything that large, so the exact value does
// not matter.
std::optional<uint64_t> parse_ipv4_number(std::string_view input) {
  // 1. If input is the empty string, then return failure.
  if (input.empty()) return std::nullopt;
  // 2.–3. (validationError) R is 10.
  int radix = 10;
  // 4. "0x" or "0X": remove it, R is 16.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    // 5. A leading "0" (with more after it): remove it, R is 8.
    input.remove_prefix(1);
    radix = 8;
  }
  // 6. If input is the empty string, then return (0, true).
  if (input.empty()) return 0;
  // 7.–8. Every code point must be a radix-R digit; output is the value.
  constexpr uint64_t kSaturated = uint64_t{1} << 33;
  uint64_t output = 0;
  for (char c : input) {
    int digit;
    if (radix == 16 && is_ascii_hex_digit(c)) {
      digit = hex_digit_value(c);
    } else if (is_ascii_digit(c) && c - '0' < radix) {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    output = output * radix + digit;
    if (output > kSaturated) output = kSaturated;
  }
  // 9. Return (output, validationError).
  return output;
}

// https://url.spec.whatwg.org/#ends-in-a-number-checker
bool ends_in_a_number(std::string_view input) {
  // 2.–3. The last part after "." (a trailing empty part is dropped).
  if (input.ends_with('.')) input.remove_suffix(1);
  const size_t dot = input.rfind('.');
  // 4. Let last be the last item in parts.
  const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
  // 5. last is non-empty and all ASCII digits: true.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  // 6. last parses as an IPv4 number ("0x" followed by hex digits): true.
  // NOTE: at this point only the "0x"/"0X" form can parse.
  if (last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') &&
      parse_ipv4_number(last).has_value()) {
    return true;
  }
  // 7. Return false.
  return false;
}

// https://url.spec.whatwg.org/#concept-ipv4-parser
// The parsers below write the host they parse into host and return the error, if any.
std::optional<UrlError> parse_ipv4(std::string_view input, std::optional<Host>& host) {
  // 1. Let parts be the result of strictly splitting input on ".".
  std::array<std::string_view, 5> parts;
  size_t count = strictly_split_on_dot(input, parts);
  // 2. If the last item is empty: (IPv4-empty-part, validation error only) remove it when there
  //    is more than one part.
  if (count <= 5 && parts[count - 1].empty() && count > 1) --count;
  // 3. (IPv4-too-few-parts: validation error only; not reported)
  // 4. More than 4 parts: IPv4-too-many-parts, return failure.
  if (count > 4) return host_failure(UrlFailure::kIpv4TooManyParts);
  // 5.–6. Parse each part; a part that is not a number fails (IPv4-non-numeric-part).
  std::array<uint64_t, 4> numbers{};
  for (size_t i = 0; i < count; ++i) {
    const auto result = parse_ipv4_number(parts[i]);
    if (!result) return host_failure(UrlFailure::kIpv4NonNumericPart);
    // 6.3. (IPv4-non-decimal-part: validation error only; not reported)
    numbers[i] = *result;
  }
  // 7. (IPv4-out-of-range-part: validation error only; not reported)
  // 8. Any but the last number above 255: failure.
  for (size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return host_failure(UrlFailure::kIpv4OutOfRangePart);
  }
  // 9. The last number must be below 256^(5 - count).
  if (numbers[count - 1] >= (uint64_t{1} << (8 * (5 - count)))) {
    return host_failure(UrlFailure::kIpv4OutOfRangePart);
  }
  // 10.–11. ipv4 is the last number, removed from numbers.
  uint64_t ipv4 = numbers[count - 1];
  // 12.–13. Add each remaining number times 256^(3 - counter).
  for (size_t counter = 0; counter + 1 < count; ++counter) {
    ipv4 += numbers[counter] << (8 * (3 - counter));
  }
  // 14. Return ipv4.
  host.emplace(Ipv4Address{static_cast<uint32_t>(ipv4)});
  return std::nullopt;
}

// https://url.spec.whatwg.org/#concept-ipv6-parser
// NOTE: "pointer" is an index into input; c is input[pointer], or EOF (-1) past the end.
std::optional<UrlError> parse_ipv6(std::string_view input, std::optional<Host>& host) {
  // 1.–3. address is all zeros, pieceIndex is 0, compress is null.
  Ipv6Address address;
  auto& pieces = address.pieces;
  int piece_index = 0;
  int compress = -1;
  // 4. Let pointer be a pointer for input.
  size_t pointer = 0;
  auto c = [&]() -> int {
    return pointer < input.size() ? static_cast<unsigned char>(input[pointer]) : -1;
  };
  // 5. If c is ":":
  if (c() == ':') {
    // 5.1. remaining must start with ":" (IPv6-invalid-compression).
    if (input.size() < 2 || input[1] != ':') {
      return host_failure(UrlFailure::kIpv6InvalidCompression);
    }
    // 5.2. Increase pointer by 2.
    pointer += 2;
    // 5.3. Increase pieceIndex by 1 and set compress to pieceIndex.
    compress = ++piece_index;
  }
  // 6. While c is not EOF:
  while (c() != -1) {
    // 6.1. pieceIndex is 8: IPv6-too-many-pieces, failure.
    if (piece_index == 8) return host_failure(UrlFailure::kIpv6TooManyPieces);
    // 6.2. If c is ":":
    if (c() == ':') {
      // 6.2.1. compress already set: IPv6-multiple-compression, failure.
      if (compress != -1) return host_failure(UrlFailure::kIpv6MultipleCompression);
      // 6.2.2. Increase pointer and pieceIndex by 1, compress is pieceIndex; continue.
      ++pointer;
      compress = ++piece_index;
      continue;
    }
    // 6.3. Let value and length be 0.
    unsigned value = 0;
    int length = 0;
    // 6.4. Up to four hex digits make the value.
    while (length < 4 && c() != -1 && is_ascii_hex_digit(static_cast<char>(c()))) {
      value = value * 0x10 + hex_digit_value(static_cast<char>(c()));
      ++pointer;
      ++length;
    }
    // 6.5. If c is ".": an IPv4 address ends the IPv6 address.
    if (c() == '.') {
      // 6.5.1. length 0: IPv4-in-IPv6-invalid-code-point, failure.
      if (length == 0) return host_failure(UrlFailure::kIpv4InIpv6InvalidCodePoint);
      // 6.5.2. Decrease pointer by length.
      pointer -= length;
      // 6.5.3. pieceIndex above 6: IPv4-in-IPv6-too-many-pieces, failure.
      if (piece_index > 6) return host_failure(UrlFailure::kIpv4InIpv6TooManyPieces);
      // 6.5.4. Let numbersSeen be 0.
      int numbers_seen = 0;
      // 6.5.5. While c is not EOF:
      while (c() != -1) {
        // 6.5.5.1. Let ipv4Piece be null.
        int ipv4_piece = -1;
        // 6.5.5.2. After the first number, a "." must come (and at most 4 numbers).
        if (numbers_seen > 0) {
          if (c() == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return host_failure(UrlFailure::kIpv4InIpv6InvalidCodePoint);
          }
        }
        // 6.5.5.3. c must be a digit.
        if (c() == -1 || !is_ascii_digit(static_cast<char>(c()))) {
          return host_failure(UrlFailure::kIpv4InIpv6InvalidCodePoint);
        }
        // 6.5.5.4. While c is an ASCII digit:
        while (c() != -1 && is_ascii_digit(static_cast<char>(c()))) {
          // 6.5.5.4.1. Let number be c as a decimal number.
          const int number = c() - '0';
          if (ipv4_piece == -1) {
            // 6.5.5.4.2. ipv4Piece null: set it to number.
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            // 6.5.5.4.3. A leading zero: IPv4-in-IPv6-invalid-code-point, failure.
            return host_failure(UrlFailure::kIpv4InIpv6InvalidCodePoint);
          } else {
            // 6.5.5.4.4. ipv4Piece = ipv4Piece × 10 + number.
            ipv4_piece = ipv4_piece * 10 + number;
          }
          // 6.5.5.4.5. Above 255: IPv4-in-IPv6-out-of-range-part, failure.
          if (ipv4_piece > 255) return host_failure(UrlFailure::kIpv4InIpv6OutOfRangePart);
          // 6.5.5.4.6. Increase pointer by 1.
          ++pointer;
        }
        // 6.5.5.5. address[pieceIndex] = address[pieceIndex] × 0x100 + ipv4Piece.
        pieces[piece_index] = static_cast<uint16_t>(pieces[piece_index] * 0x100 + ipv4_piece);
        // 6.5.5.6. Increase numbersSeen by 1.
        ++numbers_seen;
        // 6.5.5.7. numbersSeen 2 or 4: increase pieceIndex by 1.
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      // 6.5.6. numbersSeen not 4: IPv4-in-IPv6-too-few-parts, failure.
      if (numbers_seen != 4) return host_failure(UrlFailure::kIpv4InIpv6TooFewParts);
      // 6.5.7. Break.
      break;
    } else if (c() == ':') {
      // 6.6. c is ":": increase pointer; EOF after it is IPv6-invalid-code-point, failure.
      ++pointer;
      if (c() == -1) return host_failure(UrlFailure::kIpv6InvalidCodePoint);
    } else if (c() != -1) {
      // 6.7. Anything else but EOF: IPv6-invalid-code-point, failure.
      return host_failure(UrlFailure::kIpv6InvalidCodePoint);
    }
    // 6.8. (IPv6-piece-leading-zero: validation error only; not reported)
    // 6.9. Set address[pieceIndex] to value.
    pieces[piece_index] = static_cast<uint16_t>(value);
    // 6.10. Increase pieceIndex by 1.
    ++piece_index;
  }
  // 7. If compress is non-null: move the pieces after it to the end.
  if (compress != -1) {
    // 7.1. Let swaps be pieceIndex − compress.
    int swaps = piece_index - compress;
    // 7.2. Set pieceIndex to 7.
    piece_index = 7;
    // 7.3. Swap from the end while pieceIndex is not 0 and swaps is above 0.
    while (piece_index != 0 && swaps > 0) {
      std::swap(pieces[piece_index], pieces[compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    // 8. No compression and not 8 pieces: IPv6-too-few-pieces, failure.
    return host_failure(UrlFailure::kIpv6TooFewPieces);
  }
  // 9. Return address.
  host.emplace(address);
  return std::nullopt;
}

// https://url.spec.whatwg.org/#concept-opaque-host-parser
std::optional<UrlError> parse_opaque_host(std::string_view input, std::optional<Host>& host) {
  // 1. A forbidden host code point: host-invalid-code-point, failure.
  for (char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
      return host_failure(UrlFailure::kHostInvalidCodePoint);
    }
  }
  // 2.–3. (invalid-URL-unit: validation error only; not reported)
  // 4. Return input, UTF-8 percent-encoded using the C0 control percent-encode set.
  // NOTE: the URL parser hands over "" for "sc://" and "sc://?"; the empty string is the empty
  // host, not an opaque host (which is never empty).
  if (input.empty()) {
    host.emplace(EmptyHost{});
    return std::nullopt;
  }
  std::string& text = std::get<OpaqueHost>(host.emplace(std::in_place_type<OpaqueHost>)).text;
  text.reserve(input.size());
  append_utf8_percent_encoded(input, PercentEncodeSet::kC0Control, text);
  return std::nullopt;
}

// ICU errors that Unicode ToASCII records only when CheckHyphens or VerifyDnsLength is true;
// ICU always checks them, so the domain parser (both false) ignores them.
constexpr uint32_t kIgnoredIdnaErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

}  // namespace

const UIDNA* uts46() {
  static const UIDNA* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                      UIDNA_NONTRANSITIONAL_TO_ASCII |
                                      UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                  &status);
    return U_SUCCESS(status) ? idna : nullptr;
  }();
  return instance;
}

namespace {

std::optional<std::string> unicode_to_ascii(std::string_view domain) {
  const UIDNA* idna = uts46();
  if (idna == nullptr || domain.size() > INT32_MAX / 4) return std::nullopt;
  std::string output(domain.size() * 2 + 32, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length = uidna_nameToASCII_UTF8(
        idna, domain.data(), static_cast<int32_t>(domain.size()), output.data(),
        static_cast<int32_t>(output.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      output.assign(static_cast<size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0) return std::nullopt;
    output.resize(static_cast<size_t>(length));
    return output;
  }
  return std::nullopt;
}

// https://url.spec.whatwg.org/#concept-ipv4-serializer
void append_ipv4(uint32_t address, std::string& output) {
  // 1.–3. The four bytes, most significant first, separated by ".".
  for (int shift = 24; shift >= 0; shift -= 8) {
    output += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) output.push_back('.');
  }
}

// https://url.spec.whatwg.org/#find-the-ipv6-address-compressed-piece-index
int compressed_piece_index(const Ipv6Address& address) {
  // 1.–4. longestIndex null, longestSize 1, foundIndex null, foundSize 0.
  int longest_index = -1, longest_size = 1, found_index = -1, found_size = 0;
  // 5. For each pieceIndex:
  for (int piece_index = 0; piece_index < 8; ++piece_index) {
    if (address.pieces[piece_index] != 0) {
      // 5.1. A non-zero piece ends a run of zeros.
      if (found_size > longest_size) {
        longest_index = found_index;
        longest_size = found_size;
      }
      found_index = -1;
      found_size = 0;
    } else {
      // 5.2. A zero piece starts or extends a run.
      if (found_index == -1) found_index = piece_index;
      ++found_size;
    }
  }
  // 6. A run at the end that is the longest.
  if (found_size > longest_size) return found_index;
  // 7. Return longestIndex.
  return longest_index;
}

// https://url.spec.whatwg.org/#concept-ipv6-serializer
void append_ipv6(const Ipv6Address& address, std::string& output) {
  static constexpr char kLowerHex[] = "0123456789abcdef";
  // 2. Let compress be the compressed piece index.
  const int compress = compressed_piece_index(address);
  // 3. Let ignore0 be false.
  bool ignore0 = false;
  // 4. For each pieceIndex:
  for (int piece_index = 0; piece_index < 8; ++piece_index) {
    const uint16_t piece = address.pieces[piece_index];
    // 4.1. Skip zeros after the compressed run started.
    if (ignore0 && piece == 0) continue;
    // 4.2. Otherwise ignore0 ends.
    ignore0 = false;
    // 4.3. At compress: append "::" (at index 0) or ":" and start ignoring zeros.
    if (compress == piece_index) {
      output.append(piece_index == 0 ? "::" : ":");
      ignore0 = true;
      continue;
    }
    // 4.4. The piece as the shortest lower-case hexadecimal number.
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int digit = (piece >> shift) & 0xF;
      if (digit != 0 || started || shift == 0) {
        output.push_back(kLowerHex[digit]);
        started = true;
      }
    }
    // 4.5. ":" after every piece but the last.
    if (piece_index != 7) output.push_back(':');
  }
}

}  // namespace

// https://url.spec.whatwg.org/#concept-domain-to-ascii with beStrict false
std::optional<UrlError> domain_to_ascii_into(std::string_view domain, std::string& result) {
  // 1.–2. (strictResult only decides a validation error, which we do not report, so it is not
  //       computed)
  // 3. (beStrict is false)
  // 4.–5. An ASCII domain is the result, lower-cased, whatever ToASCII says of it.
  // OPTIMIZATION: for an ASCII domain, lower-casing and step 8's test run in one pass.
  result.resize(domain.size());
  bool is_ascii = true;
  bool has_forbidden_code_point = false;
  for (size_t i = 0; i < domain.size(); ++i) {
    const auto c = static_cast<unsigned char>(domain[i]);
    if (c >= 0x80) {
      is_ascii = false;
      break;
    }
    has_forbidden_code_point |= kForbiddenDomainCodePoint[c];
    result[i] = static_cast<char>((c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c);
  }
  if (!is_ascii) {
    // 6.1.–6.2. Otherwise result is domain parser ToASCII of domain; failure fails.
    auto ascii = unicode_to_ascii(domain);
    if (!ascii) return url_failure(UrlFailure::kDomainToAscii);
    result = std::move(*ascii);
    has_forbidden_code_point = false;  // the scan above stopped part-way through the input
    for (char c : result) {
      has_forbidden_code_point |= kForbiddenDomainCodePoint[static_cast<unsigned char>(c)];
    }
  }
  // 7. If result is the empty string, then return failure.
  if (result.empty()) return url_failure(UrlFailure::kDomainEmpty);
  // 8. If result contains a forbidden domain code point, then return failure.
  if (has_forbidden_code_point) return url_failure(UrlFailure::kDomainInvalidCodePoint);
  // 9. Return result.
  return std::nullopt;
}

Result<std::string, UrlError> domain_to_ascii(std::string_view domain) {
  std::string result;
  if (auto error = domain_to_ascii_into(domain, result)) return fail(*error);
  return result;
}

// Steps 8.–9. of the host parser: host holds asciiDomain as a domain; make it an IPv4 address if
// it ends in a number.
std::optional<UrlError> finish_domain(std::optional<Host>& host) {
  std::string& ascii_domain = std::get<Domain>(*host).name;
  // 8. If asciiDomain ends in a number, return the IPv4 parse of it.
  if (ends_in_a_number(ascii_domain)) {
    const std::string number = std::move(ascii_domain);
    return parse_ipv4(number, host);
  }
  // 9. Return asciiDomain.
  return std::nullopt;
}

// https://url.spec.whatwg.org/#concept-host-parser
std::optional<UrlError> parse_host_into(std::string_view input, bool is_opaque,
                                        std::optional<Host>& host) {
  // 1. If input starts with "[":
  if (input.starts_with('[')) {
    // 1.1. No closing "]": IPv6-unclosed, return failure.
    if (!input.ends_with(']')) return url_failure(UrlFailure::kIpv6Unclosed);
    // 1.2. Return the IPv6 parse of what lies between the brackets.
    return parse_ipv6(input.substr(1, input.size() - 2), host);
  }
  // 2. If isOpaque is true, then return the result of opaque-host parsing input.
  if (is_opaque) return parse_opaque_host(input, host);
  // 3. Assert: input is not the empty string.
  // NOTE: the parser never passes "" here; answer as the domain parser would for safety.
  if (input.empty()) return url_failure(UrlFailure::kDomainEmpty);
  // OPTIMIZATION: ASCII input without a forbidden domain code point (so without "%") is the
  // common case. Steps 4.–7. then only lower-case it (nothing to decode; domain to ASCII of an
  // ASCII domain is the domain lower-cased), so do that in one pass and go on at step 8.
  std::string& name = std::get<Domain>(host.emplace(std::in_place_type<Domain>)).name;
  name.resize(input.size());
  bool plain = true;
  for (size_t i = 0; i < input.size(); ++i) {
    const auto c = static_cast<unsigned char>(input[i]);
    plain &= c < 0x80 && !kForbiddenDomainCodePoint[c];
    name[i] = static_cast<char>((c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c);
  }
  if (plain) return finish_domain(host);
  // 4. (domain-percent-encoded: validation error only; not reported)
  // 5. domain is the UTF-8 decoding (without BOM) of the percent-decoding of input.
  // NOTE: as the standard's note allows, bytes that are not UTF-8 fail at once: they would decode
  // to U+FFFD, on which the domain parser fails. Input without "%" is a scalar value string
  // already and needs no decoding.
  std::string decoded;
  std::string_view domain = input;
  if (input.find('%') != std::string_view::npos) {
    decoded = percent_decode(input);
    domain = decoded;
    if (!is_valid_utf8(domain)) return url_failure(UrlFailure::kDomainInvalidUtf8);
  }
  // 6.–7. asciiDomain is the domain parser's result with beStrict false; failure fails.
  // OPTIMIZATION: it is written straight into the host's domain, to save moving it there.
  if (auto error = domain_to_ascii_into(domain, name)) return error;
  return finish_domain(host);
}

Result<Host, UrlError> parse_host(std::string_view input, bool is_opaque) {
  std::optional<Host> host;
  if (auto error = parse_host_into(input, is_opaque, host)) return fail(*error);
  return std::move(*host);
}

// https://url.spec.whatwg.org/#concept-host-serializer
void append_serialized_host(const Host& host, std::string& output) {
  if (const auto* ipv4 = std::get_if<Ipv4Address>(&host)) {
    // 1. An IPv4 address: the IPv4 serializer.
    append_ipv4(ipv4->value, output);
  } else if (const auto* ipv6 = std::get_if<Ipv6Address>(&host)) {
    // 2. An IPv6 address: "[", the IPv6 serializer, "]".
    output.push_back('[');
    append_ipv6(*ipv6, output);
    output.push_back(']');
  } else if (const auto* domain = std::get_if<Domain>(&host)) {
    // 3. A domain, opaque host or empty host: host itself.
    output.append(domain->name);
  } else if (const auto* opaque = std::get_if<OpaqueHost>(&host)) {
    output.append(opaque->text);
  }
}

std::string serialize_host(const Host& host) {
  std::string output;
  append_serialized_host(host, output);
  return output;
}

}  // namespace vc::web
