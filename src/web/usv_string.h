// Scalar value strings (WebIDL USVString) from text that may not be one.
//
// The URL parser works on scalar value strings, but its input arrives as bytes (UTF-8 from the
// web view, the loopback listener, JSON). These helpers make the two agree the way a browser
// does: every ill-formed UTF-8 sequence, and every lone UTF-16 surrogate escape in JSON text,
// becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace vc::web {

// Whether text is well-formed UTF-8 (no surrogates, no overlong forms, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// text with each maximal ill-formed subsequence replaced by U+FFFD, as the WHATWG Encoding
// standard's UTF-8 decoder does (https://encoding.spec.whatwg.org/#utf-8-decoder). Valid text
// comes back unchanged.
std::string to_usv_string(std::string_view text);

// JSON text in which every "\uXXXX" escape of a lone surrogate (a high surrogate not followed by
// a low one, or a low one on its own) is replaced by "\uFFFD", so that a strict JSON parser
// accepts it and the string it yields is the USVString a browser would see. Escapes outside
// string literals cannot occur in valid JSON and are left alone.
std::string replace_lone_surrogate_escapes(std::string_view json_text);

}  // namespace vc::web
