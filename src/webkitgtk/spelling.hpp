#pragma once

// Spell checking in the pages' text fields, by the web engine's own checker (enchant with
// the system's Hunspell dictionaries).

#include <webkit2/webkit2.h>

namespace velmo::webkitgtk {

// Checks in the languages of the user's locale that have a dictionary installed; where
// none has (the C locale, say), in American English when its dictionary is there. The
// dictionaries (several megabytes) load when the user first presses a key in one of the
// views watched, before the key reaches the page: a user who only reads never pays for them.
void enable_spell_checking_at_first_key(WebKitWebView* view);

}  // namespace velmo::webkitgtk
