/*
 * Parses the script that hands the pages their translated texts back into JSON, and checks its
 * texts, plural forms and language name for German, French and a language without translations.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "desktop/page_catalogue.hpp"
#include "language_fixture.hpp"

namespace velmo::desktop {
namespace {

constexpr std::string_view PREFIX = "window.__velmoCatalogue = ";
constexpr std::string_view TRIED = "Tried again: still no connection ({} time).";

nlohmann::json catalogue_in(const char* language) {
    InLanguage in(language);
    const auto script = page_catalogue_script();
    EXPECT_EQ(script.substr(0, PREFIX.size()), PREFIX);
    EXPECT_TRUE(script.ends_with(";\n"));
    // The 2 taken off is the closing ";\n", which JSON does not allow. The checks above do not
    // stop the test, so a script shorter than the prefix makes substr throw here.
    return nlohmann::json::parse(script.substr(PREFIX.size(), script.size() - PREFIX.size() - 2));
}

TEST(PageCatalogue, CarriesThePagesTextsAndTheFormsOfEachCountInTheUsersLanguage) {
    const auto german = catalogue_in("de");
    EXPECT_EQ(german["language"], "de");
    EXPECT_EQ(german["texts"]["Connect"], "Verbinden");
    EXPECT_EQ(german["texts"]["Server address"], "Serveradresse");
    EXPECT_EQ(german["texts"]["Velmo can't reach the server"], "Velmo kann den Server nicht erreichen");
    // The C locale of the tests writes numbers as the program always did.
    EXPECT_EQ(german["numbers"], "");
    // The list is indexed by the count: entry 1 is the singular, and 0 and 2 share the plural. The
    // forms keep their {} for the number.
    const auto& forms = german["plurals"][std::string(TRIED)];
    ASSERT_EQ(forms.size(), 200u);
    EXPECT_EQ(forms[1], "Erneut versucht: weiterhin keine Verbindung ({}-mal).");
    EXPECT_EQ(forms[0], forms[2]);

    const auto french = catalogue_in("fr");
    EXPECT_EQ(french["language"], "fr");
    EXPECT_EQ(french["texts"]["Connect"], "Se connecter");
    EXPECT_EQ(french["plurals"][std::string(TRIED)].size(), 200u);
}

TEST(PageCatalogue, IsEmptyWhereTheTextsStayEnglish) {
    const auto english = catalogue_in("xx");
    EXPECT_EQ(english["language"], "");
    EXPECT_TRUE(english["texts"].empty());
    EXPECT_TRUE(english["plurals"].empty());
}

}  // namespace
}  // namespace velmo::desktop
