/*
 * Reduces locale names to distinct language names in one pass, keeping first appearances.
 */
#include "src/shell/spelling_languages.h"

#include <algorithm>

namespace vc::shell {

std::vector<std::string> spelling_language_candidates(std::span<const std::string_view> locales) {
  std::vector<std::string> languages;
  for (std::string_view locale : locales) {
    // language[_territory][.codeset][@modifier]
    locale = locale.substr(0, locale.find_first_of(".@"));
    // Tested after the cut, so "C.UTF-8" is dropped too.
    if (locale.empty() || locale == "C" || locale == "POSIX") continue;
    // "de_DE.UTF-8" and "de_DE@euro" merge here; "de" stays separate.
    if (std::find(languages.begin(), languages.end(), locale) != languages.end()) continue;
    languages.emplace_back(locale);
  }
  return languages;
}

}  // namespace vc::shell
