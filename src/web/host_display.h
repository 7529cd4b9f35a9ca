// How a host is shown to the user: the form a browser's address display takes for a URL's host,
// with Unicode labels only where they cannot pass for another name.
#pragma once

#include <string>
#include <string_view>

namespace vc::web {

// host is a serialised URL host (ASCII: labels in punycode, IP addresses as the URL serializer
// writes them). Each "xn--" label is shown decoded when ICU's UTS #46 ToUnicode decodes it without
// error and the label passes this display policy, and in its ASCII form otherwise:
// - the label is single-script in the sense of UTS #39 section 5.1 (its resolved script set, with
//   Han, Hiragana, Katakana, Hangul and Bopomofo augmented to Japanese, Korean and Han with
//   Bopomofo, is not empty), so Latin mixed with Cyrillic or Greek stays in ASCII;
// - a label in a script whose letters can spell a Latin look-alike on their own (Cyrillic, Greek,
//   Armenian, Cherokee: "аррӏе") is decoded only when the top-level label is in that script too.
// Labels that are not punycode pass as they are (they are ASCII already).
std::string display_host(std::string_view host);

// What a page of the program's own shows of an address it names: the host as display_host shows
// it, with ":" and the port when the address has one other than its scheme's default, and nothing
// else (no user name, path, query or fragment: those are the address's author's own text). ""
// when address does not parse or has no host.
std::string display_address_host(std::string_view address);

// What a dialog of the program's own shows of where an address comes from: its origin, as
// scheme "://" and the host and port as display_address_host shows them, for an address whose
// origin is a tuple (http, https, and a blob: address, whose origin is its maker's). "" for an
// address with an opaque origin (data:, file:) and for one that does not parse.
std::string display_address_origin(std::string_view address);

}  // namespace vc::web
