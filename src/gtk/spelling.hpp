#pragma once

// Spell checking in the pages' text fields, by the web engine's own checker (enchant with
// the system's Hunspell dictionaries).

#include <webkit2/webkit2.h>

namespace velmo::gtk {

// Checks in the languages of the user's locale that have a dictionary installed; where
// none has (the C locale, say), in American English when its dictionary is there.
void enable_spell_checking(WebKitWebContext* context);

}  // namespace velmo::gtk
