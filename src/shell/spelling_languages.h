// The languages to check spelling in, from the user's locale names (most preferred first, as
// GLib's g_get_language_names() or the LANGUAGE, LC_ALL, LC_MESSAGES and LANG variables give
// them): each name without its codeset (".UTF-8") and modifier ("@euro"), in order, without
// repeats, without the "C" and "POSIX" locales. Whether a dictionary exists for each is for the
// caller to ask.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vc::shell {

std::vector<std::string> spelling_language_candidates(std::span<const std::string_view> locales);

}  // namespace vc::shell
