/*
 * Checks the choice of catalogue, the choice of plural form and the tag made from a locale name.
 * The first three tests put an InLanguage object in scope and then ask for texts under that
 * language, so their expected values depend on the German and French catalogues being found. Where
 * no catalogue fits, the English source text is the answer.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/translate.hpp"
#include "language_fixture.hpp"

namespace velmo {
namespace {

TEST(Translate, TakesTheLanguagesCatalogueAndElseTheEnglishTextAsWritten) {
    const struct {
        const char* language;
        const char* text;
        const char* want;
    } cases[] = {
        {"de", "Change server\u2026", "Server wechseln\u2026"},
        {"fr", "Change server\u2026", "Changer de serveur\u2026"},
        {"de_AT", "Change server\u2026", "Server wechseln\u2026"},  // the language of a region's variant
        {"xx:fr", "Change server\u2026", "Changer de serveur\u2026"},  // the first language with a catalogue
        {"de", "A text no catalogue holds", "A text no catalogue holds"},
        {"xx", "Change server\u2026", "Change server\u2026"},
        {"en", "Change server\u2026", "Change server\u2026"},
    };
    for (const auto& c : cases) {
        // Lives for one pass of the loop, so each case is looked up under its own language.
        InLanguage language(c.language);
        EXPECT_EQ(translate(c.text), c.want) << c.language << ": " << c.text;
    }
}

// The {} placeholders come back unfilled: the number passed in only picks the form, and filling it
// in is left to the caller.
TEST(TranslatePlural, TheFormFollowsTheLanguagesRule) {
    constexpr PluralText TRIED = NP_("Tried again: still no connection ({} time).",
                                     "Tried again: still no connection ({} times).");
    // German uses the same wording for one and for many here, so the expected text is shared by n
    // = 1 and n = 2.
    const std::string german_one = "Erneut versucht: weiterhin keine Verbindung ({}-mal).";
    const std::string french = "Nouvelle tentative\u00a0: toujours pas de connexion ({} fois).";
    // Without a catalogue the English rule holds: only 1 takes the singular, so 0 gives "times".
    const struct {
        const char* language;
        unsigned long n;
        std::string want;
    } cases[] = {
        {"xx", 0, "Tried again: still no connection ({} times)."},
        {"xx", 1, "Tried again: still no connection ({} time)."},
        {"xx", 2, "Tried again: still no connection ({} times)."},
        {"de", 1, german_one},
        {"de", 2, german_one},
        {"fr", 0, french},
        {"fr", 1, french},
    };
    for (const auto& c : cases) {
        InLanguage language(c.language);
        EXPECT_EQ(translate_plural(TRIED, c.n), c.want) << c.language << " " << c.n;
    }
    // German and French part at 0: German takes the plural, French the singular.
    constexpr PluralText MENTIONS = NP_("{}: {} unread mention", "{}: {} unread mentions");
    {
        // These texts differ between the forms, so they show which one was picked, which the
        // wording above cannot show for German or French.
        InLanguage language("de");
        EXPECT_EQ(translate_plural(MENTIONS, 0), "{}: {} ungelesene Erw\u00e4hnungen");
        EXPECT_EQ(translate_plural(MENTIONS, 1), "{}: {} ungelesene Erw\u00e4hnung");
    }
    {
        InLanguage language("fr");
        EXPECT_EQ(translate_plural(MENTIONS, 0), "{}\u00a0: {} mention non lue");
        EXPECT_EQ(translate_plural(MENTIONS, 2), "{}\u00a0: {} mentions non lues");
    }
}

// A regional name gives the language of the catalogue found, so fr_CA answers fr. English and an
// unknown language both answer with an empty string.
TEST(CatalogueLanguage, TheLanguageOfTheCatalogueInUseOrNoneForEnglish) {
    const struct {
        const char* language;
        const char* want;
    } cases[] = {{"de", "de"}, {"fr_CA", "fr"}, {"xx", ""}, {"en", ""}};
    for (const auto& c : cases) {
        InLanguage language(c.language);
        EXPECT_EQ(catalogue_language(), c.want) << c.language;
    }
}

// The encoding after the dot and the modifier after the @ are dropped and the underscore becomes a
// hyphen: sr_RS@latin gives sr-RS. C and POSIX name no language, so they give an empty tag, with
// or without an encoding.
TEST(LocaleTag, TheTagOfALocaleNameAndNoneForTheProgramsOwnLocale) {
    const struct {
        const char* name;
        const char* want;
    } cases[] = {
        {"de_DE.UTF-8", "de-DE"}, {"fr_FR", "fr-FR"}, {"sr_RS@latin", "sr-RS"}, {"en_US.utf8", "en-US"},
        {"fr", "fr"},           {"C", ""},          {"C.UTF-8", ""},          {"POSIX", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(locale_tag(c.name), c.want) << c.name;
}

}  // namespace
}  // namespace velmo
