/*
 * Looks texts up in gettext catalogues and derives language tags from locale names.
 * start_translations has to run first: it sets the locale that gettext goes by and binds the text
 * domain to a folder, with UTF-8 as the encoding of the results.
 */
#include "base/translate.hpp"

#include <clocale>
#include <libintl.h>

#include "base/file_io.hpp"
#include "build_settings.hpp"

namespace velmo {
namespace {

constexpr std::string_view LANGUAGE_FIELD = "\nLanguage: ";
constexpr std::string_view LOCALE_FOLDER = "locale";

}  // namespace

void start_translations() {
    std::setlocale(LC_ALL, "");
    bindtextdomain(TEXT_DOMAIN, catalogue_folder(build::LOCALE_FOLDER).c_str());
    bind_textdomain_codeset(TEXT_DOMAIN, "UTF-8");
}

std::filesystem::path catalogue_folder(const std::filesystem::path& installed) {
    auto beside = program_folder() / LOCALE_FOLDER;
    // With an error code, a folder that is missing or cannot be examined counts as absent instead
    // of throwing.
    std::error_code error;
    return std::filesystem::is_directory(beside, error) ? beside : installed;
}

std::string translate(std::string_view text) {
    const std::string key(text);
    return dgettext(TEXT_DOMAIN, key.c_str());
}

std::string translate_plural(PluralText text, unsigned long n) {
    const std::string one(text.singular);
    const std::string many(text.plural);
    return dngettext(TEXT_DOMAIN, one.c_str(), many.c_str(), n);
}

std::string catalogue_language() {
    // The empty text is the catalogue's header; without a catalogue it comes back unchanged.
    const std::string header = "\n" + translate("");
    // The newline put in front lets the field match on the header's first line too.
    const auto field = header.find(LANGUAGE_FIELD);
    if (field == std::string::npos) return {};
    const auto start = field + LANGUAGE_FIELD.size();
    return locale_tag(std::string_view(header).substr(start, header.find('\n', start) - start));
}

std::string locale_tag(std::string_view locale_name) {
    const auto end = locale_name.find_first_of(".@");
    auto tag = std::string(locale_name.substr(0, end));
    // Compared after the cut, so "C.UTF-8" counts as "C" and gives no tag.
    if (tag.empty() || tag == "C" || tag == "POSIX") return {};
    for (auto& character : tag) {
        if (character == '_') character = '-';
    }
    return tag;
}

std::string number_locale_tag() {
    // A null locale only asks for the current name and changes nothing.
    const char* name = std::setlocale(LC_NUMERIC, nullptr);
    return name == nullptr ? std::string() : locale_tag(name);
}

}  // namespace velmo
