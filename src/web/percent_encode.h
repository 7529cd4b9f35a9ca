// Percent-encoding and percent-decoding as the WHATWG URL standard defines them
// (https://url.spec.whatwg.org/#percent-encoded-bytes, reference/url.bs).
//
// Used by the URL parser and by URL Pattern's canonicalisation. Only UTF-8 is supported as the
// encoding, so "percent-encode after encoding" never has unmappable code points and is the same
// as encoding the input's UTF-8 bytes one by one.
#pragma once

#include <string>
#include <string_view>

namespace vc::web {

// https://url.spec.whatwg.org/#percent-encode-set : the sets the standard names. Each one contains
// every code point above U+007E, so every non-ASCII byte of a UTF-8 sequence is encoded.
enum class PercentEncodeSet {
  kC0Control,    // C0 controls and everything above U+007E
  kFragment,     // C0 control set + space " < > `
  kQuery,        // C0 control set + space " # < >
  kSpecialQuery, // query set + '
  kPath,         // query set + ? ^ ` { }
  kUserinfo,     // path set + / : ; = @ [ \ ] |
  kComponent,    // userinfo set + $ % & + ,
  kFormUrlencoded,  // application/x-www-form-urlencoded: component set + ! ' ( ) ~
};

// Whether byte (as a code point: bytes >= 0x80 stand for non-ASCII code points) is in set.
bool in_percent_encode_set(PercentEncodeSet set, unsigned char byte);

// https://url.spec.whatwg.org/#string-utf-8-percent-encode : appends input, UTF-8 percent-encoded
// using set, to output. input must be valid UTF-8 (a scalar value string). With kFormUrlencoded a
// space becomes "+" (spaceAsPlus). Upper-case hex digits, as the standard asks.
void append_utf8_percent_encoded(std::string_view input, PercentEncodeSet set,
                                 std::string& output);
std::string utf8_percent_encode(std::string_view input, PercentEncodeSet set);

// https://url.spec.whatwg.org/#percent-decode : "%" followed by two ASCII hex digits becomes that
// byte; every other byte, including a "%" not so followed, is kept. The result is a byte
// sequence: it may not be valid UTF-8.
std::string percent_decode(std::string_view input);

// Appends "%" and two upper-case hex digits for byte
// (https://url.spec.whatwg.org/#percent-encode).
void append_percent_encoded_byte(unsigned char byte, std::string& output);

// Whether text starts with two ASCII hex digits (the test after a "%").
bool starts_with_two_hex_digits(std::string_view text);

}  // namespace vc::web
