/*
 * Narrows GLib's locale names to the candidates Enchant has a dictionary for, then gives that list
 * to the web context before switching checking on.
 */
#include "src/shell/gtk/spell_checking.h"

#include <enchant.h>
#include <glib.h>

#include <memory>
#include <string_view>

#include "src/shell/spelling_languages.h"

namespace vc::shell::gtk {

std::vector<std::string> spell_checking_languages() {
  std::vector<std::string_view> locales;
  // (transfer none): owned by GLib, for the life of the process.
  for (const char* const* name = g_get_language_names(); *name; ++name) locales.emplace_back(*name);
  std::unique_ptr<EnchantBroker, decltype(&enchant_broker_free)> broker(enchant_broker_init(),
                                                                        &enchant_broker_free);
  std::vector<std::string> languages;
  // Without a broker the list is empty, which the caller treats like having no dictionary.
  if (!broker) return languages;
  for (std::string& language : spelling_language_candidates(locales)) {
    // Filtering in candidate order keeps the order of preference.
    if (enchant_broker_dict_exists(broker.get(), language.c_str())) {
      languages.push_back(std::move(language));
    }
  }
  return languages;
}

void enable_spell_checking(WebKitWebContext* context) {
  std::vector<std::string> languages = spell_checking_languages();
  if (languages.empty()) return;
  // These pointers borrow from languages, which must stay unchanged until the engine call is done.
  // The array ends with a null pointer because no length is passed.
  std::vector<const char*> names;
  for (const std::string& language : languages) names.push_back(language.c_str());
  names.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, names.data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

}  // namespace vc::shell::gtk
