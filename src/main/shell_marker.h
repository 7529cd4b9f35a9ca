// The shell marker: a tiny script, run in the top-level document before the page's own scripts,
// that defines a read-only global `__VC_WIN_SHELL__` = frozen { version } so the web app can tell
// that it runs inside the desktop shell, and which version of it.
//
// The text is fixed byte for byte (the web app and its tests match it): a 137-character prefix,
// the version as a double-quoted, JSON-escaped string literal, and a 44-character suffix, with
// nothing before, between or after them. For that reason it is kept here as two constants rather
// than as a .js file, which would bring a trailing newline and a sourceURL comment with it.
#pragma once

#include <string>
#include <string_view>

namespace vc::app {

// Everything before the version literal: returns at once on pages that are not http or https,
// otherwise defines the global (not writable, not configurable, not enumerable by omission).
inline constexpr std::string_view kShellMarkerPrefix =
    "(function(){if(!/^https?:$/.test(location.protocol))return;"
    "Object.defineProperty(window,'__VC_WIN_SHELL__',{value:Object.freeze({version:";

// Everything after the version literal.
inline constexpr std::string_view kShellMarkerSuffix =
    "}),writable:false,configurable:false});})();";

// The marker script for version (the canonical semantic-version text, e.g. "0.1.0"): the prefix,
// the version as a double-quoted JSON string literal ('"' and '\' escaped with a backslash,
// control and non-ASCII characters as \u escapes, so the result is plain ASCII), the suffix.
// Pure; any thread.
std::string shell_marker_script(std::string_view version);

}  // namespace vc::app
