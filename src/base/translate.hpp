#pragma once

// The client's own texts in the user's language. Every text is written once, in English,
// as a constant next to the code that uses it, marked with N_ so that po/extract-texts.py
// finds it; it is translated where it reaches the user. A text without a translation in
// the user's language is used exactly as written.

#include <filesystem>
#include <string>
#include <string_view>

// Marks a text for the catalogue without translating it where it is defined.
#define N_(text) text
// Marks the singular and plural English forms of a text that holds a number.
#define NP_(singular, plural) ::velmo::PluralText{singular, plural}

namespace velmo {

struct PluralText {
    std::string_view singular;
    std::string_view plural;
};

inline constexpr const char* TEXT_DOMAIN = "velmo";

// Takes the user's locale from the environment and finds the catalogues (de/LC_MESSAGES/velmo.mo
// and the like) in the catalogue folder. Called once, before any thread starts.
void start_translations();

// The catalogue folder: "locale" beside the program (the build tree and the bundle), else
// the installed one.
std::filesystem::path catalogue_folder(const std::filesystem::path& installed);

std::string translate(std::string_view text);

// The form of the text that the user's language uses for the number n.
std::string translate_plural(PluralText text, unsigned long n);

// The language of the catalogue in use ("de"), from its header; empty when the texts are
// the English ones.
std::string catalogue_language();

// The BCP 47 tag of a locale name as setlocale names it ("de_DE.UTF-8" gives "de-DE",
// "sr_RS@latin" gives "sr-RS"); empty for the C and POSIX locales, whose numbers are
// written as the program always wrote them.
std::string locale_tag(std::string_view locale_name);

// The tag of the locale numbers are written in (LC_NUMERIC).
std::string number_locale_tag();

}  // namespace velmo
