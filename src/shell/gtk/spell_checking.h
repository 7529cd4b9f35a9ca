// Spell checking in editable fields, in the user's languages: the locale names GLib reads from
// LANGUAGE, LC_ALL, LC_MESSAGES and LANG, kept where Enchant (which the engine checks with) has a
// dictionary. The engine's context menu then offers suggestions for a misspelled word. With no
// dictionary for any of them, spell checking stays off.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace vc::shell::gtk {

// The languages with a dictionary, most preferred first. UI thread (start-up).
std::vector<std::string> spell_checking_languages();

// Turns spell checking on for every view of context in those languages; views already loading
// get it too. UI thread.
void enable_spell_checking(WebKitWebContext* context);

}  // namespace vc::shell::gtk
