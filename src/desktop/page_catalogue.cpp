/*
 * Builds a script that assigns one JSON object to a window property. It walks PAGE_TEXTS once,
 * storing an array of forms for entries with a plural and a single string for the others, both
 * keyed by the English singular. Entries whose translation equals the English are left out.
 */
#include "desktop/page_catalogue.hpp"

#include <nlohmann/json.hpp>

#include "page_texts.hpp"

#include "base/translate.hpp"

namespace velmo::desktop {
namespace {

// The pages pick the form of a number n from this many (see ui/language.js).
constexpr unsigned long PLURAL_FORMS = 200;

std::string english_form(const PageText& text, unsigned long n) {
    return std::string(n == 1 ? text.singular : text.plural);
}

// The forms for 0 to PLURAL_FORMS - 1, or null when they are the English ones.
nlohmann::json plural_forms(const PageText& text) {
    auto forms = nlohmann::json::array();
    bool translated = false;
    for (unsigned long n = 0; n < PLURAL_FORMS; ++n) {
        // Plural rules differ by language, so each number is asked for separately. One differing
        // form keeps the whole array, and the index stays the number: forms[1] is the text for 1.
        auto form = translate_plural(PluralText{text.singular, text.plural}, n);
        translated = translated || form != english_form(text, n);
        forms.push_back(std::move(form));
    }
    return translated ? forms : nlohmann::json();
}

}  // namespace

std::string page_catalogue_script() {
    auto texts = nlohmann::json::object();
    auto plurals = nlohmann::json::object();
    for (const auto& text : PAGE_TEXTS) {
        const std::string singular(text.singular);
        if (!text.plural.empty()) {
            if (auto forms = plural_forms(text); !forms.is_null()) plurals[singular] = std::move(forms);
        } else if (auto translated = translate(singular); translated != singular) {
            texts[singular] = std::move(translated);
        }
    }
    const nlohmann::json catalogue{{"language", catalogue_language()},
                                   {"numbers", number_locale_tag()},
                                   {"texts", std::move(texts)},
                                   {"plurals", std::move(plurals)}};
    // The -1 keeps the JSON on one line; replace substitutes invalid UTF-8 where dump would
    // otherwise throw.
    return "window.__velmoCatalogue = " +
           catalogue.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ";\n";
}

}  // namespace velmo::desktop
