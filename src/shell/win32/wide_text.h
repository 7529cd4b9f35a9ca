// UTF-8 (the project's text) to and from UTF-16 (the Windows API's text).
#pragma once

#include <string>
#include <string_view>

namespace vc::shell {

// Ill-formed UTF-8 sequences become U+FFFD, as the JSON reader does for page text. Any thread.
std::wstring utf8_to_wide(std::string_view text);
// Unpaired surrogates become U+FFFD. Any thread.
std::string wide_to_utf8(std::wstring_view text);

}  // namespace vc::shell
