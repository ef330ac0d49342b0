/*
 * Turns on the engine's spell checking from a key handler that runs once per watched view. The
 * handler derives dictionary names from the locale, hands them to the view's web context and reads
 * back which were kept, to decide whether the fallback language is needed.
 */
#include "webkitgtk/spelling.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::webkitgtk {
namespace {

constexpr const char* FALLBACK_LANGUAGE = "en_US";

// "de_AT.UTF-8@euro" names the dictionary "de_AT"; "C" and "POSIX" name none.
std::string dictionary_name(std::string_view locale) {
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX") return {};
    return std::string(locale);
}

// Keeps the order of preference GLib gives. Cutting the suffixes can make two names equal, so
// "de_AT.UTF-8", "de_AT", "de", "C" comes out as "de_AT", "de".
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
    // Borrows the strings of languages, which must stay unchanged until the call below; the engine
    // expects the array to end with a null pointer.
    std::vector<const char*> names;
    for (const auto& language : languages) names.push_back(language.c_str());
    names.push_back(nullptr);
    webkit_web_context_set_spell_checking_languages(context, names.data());
    const char* const* kept = webkit_web_context_get_spell_checking_languages(context);
    return kept != nullptr && *kept != nullptr;
}

void enable_spell_checking(WebKitWebContext* context) {
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
    if (!set_languages(context, locale_languages())) set_languages(context, {FALLBACK_LANGUAGE});
}

gboolean on_key_press(GtkWidget* widget, GdkEvent*, gpointer) {
    auto* view = WEBKIT_WEB_VIEW(widget);
    // One key is enough for this view, so the handler removes itself before doing anything else.
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_key_press), nullptr);
    WebKitWebContext* context = webkit_web_view_get_context(view);
    // The setting belongs to the context: when views share one, the first key in any of them
    // serves all, and the others find it already on.
    if (!webkit_web_context_get_spell_checking_enabled(context)) enable_spell_checking(context);
    return FALSE;  // the key goes on to the page
}

}  // namespace

void enable_spell_checking_at_first_key(WebKitWebView* view) {
    g_signal_connect(view, "key-press-event", G_CALLBACK(on_key_press), nullptr);
}

}  // namespace velmo::webkitgtk
