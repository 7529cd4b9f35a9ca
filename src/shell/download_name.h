// The file name offered in the save dialog for a download: what the page or server suggested,
// reduced to a plain name that cannot point anywhere but the folder the user picks.
#pragma once

#include <string>
#include <string_view>

namespace vc::shell {

// The last path part of suggested (after the last "/" or "\"), with "_" in place of control
// characters and of the invisible characters that reorder or break what is shown (format
// characters such as U+202E, line and paragraph separators), without leading dots and spaces (no hidden files, no
// "." or ".."), without trailing dots and spaces, and at most kMaxDownloadNameBytes bytes long:
// a longer name is cut at a UTF-8 character boundary before its extension, which it keeps. An
// empty result becomes kFallbackDownloadName. Bytes that are not valid UTF-8 pass through: the
// caller makes the text valid for display.
std::string download_file_name(std::string_view suggested);

inline constexpr std::string_view kFallbackDownloadName = "download";
// Folders on Linux and Windows take names of 255 bytes; room is left for a suffix the save
// dialog or the file system may add.
inline constexpr size_t kMaxDownloadNameBytes = 200;
// The longest extension, its dot included, that a cut keeps.
inline constexpr size_t kMaxDownloadExtensionBytes = 16;

}  // namespace vc::shell
