/*
 * Turns spell checking on and chooses its languages by trial: the locale's names go to the engine
 * as one list, and what the engine kept is read back to decide whether the fallback is needed.
 */
#include "gtk/spelling.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::gtk {
namespace {

constexpr const char* FALLBACK_LANGUAGE = "en_US";

// "de_AT.UTF-8@euro" names the dictionary "de_AT"; "C" and "POSIX" name none.
std::string dictionary_name(std::string_view locale) {
    // Without a "." or "@" the search gives npos, and substr keeps the whole name.
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX") return {};
    return std::string(locale);
}

// Keeps GLib's order of preference and drops repeats that stripping creates: "de_AT.UTF-8",
// "de_AT", "de", "C" become "de_AT", "de".
std::vector<std::string> locale_languages() {
    std::vector<std::string> languages;
    for (const char* const* name = g_get_language_names(); *name != nullptr; ++name) {
        auto language = dictionary_name(*name);
        if (!language.empty() && std::find(languages.begin(), languages.end(), language) == languages.end()) {
            languages.push_back(std::move(language));
        }
    }
    return languages;
}

// The engine keeps only the languages it found a dictionary for.
bool set_languages(WebKitWebContext* context, const std::vector<std::string>& languages) {
    std::vector<const char*> names;
    for (const auto& language : languages) names.push_back(language.c_str());
    // The engine reads up to a null pointer; the names borrow from languages, which outlives the
    // call.
    names.push_back(nullptr);
    webkit_web_context_set_spell_checking_languages(context, names.data());
    const char* const* kept = webkit_web_context_get_spell_checking_languages(context);
    return kept != nullptr && *kept != nullptr;
}

}  // namespace

void enable_spell_checking(WebKitWebContext* context) {
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
    if (!set_languages(context, locale_languages())) set_languages(context, {FALLBACK_LANGUAGE});
}

}  // namespace velmo::gtk
