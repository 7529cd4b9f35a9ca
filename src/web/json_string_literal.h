// Text as a JSON string literal that is also a JavaScript string literal and plain ASCII: '"' and
// '\' escaped with a backslash, control characters and every non-ASCII character as \u escapes
// (so U+2028 and U+2029 cannot end a line inside a script). Each ill-formed UTF-8 sequence becomes
// U+FFFD rather than failing. The one way native text is written into page scripts and into
// diagnostics that quote text from a page.
#pragma once

#include <string>
#include <string_view>

namespace vc::web {

std::string json_string_literal(std::string_view text);

}  // namespace vc::web
