#pragma once

// catalogue.js: the built-in pages' texts in the user's language, from the client's
// catalogue, with the language and the locale numbers are written in.

#include <string>

namespace velmo::desktop {

inline constexpr const char* PAGE_CATALOGUE = "catalogue.js";

// The script that sets window.__velmoCatalogue, read by ui/language.js.
std::string page_catalogue_script();

}  // namespace velmo::desktop
