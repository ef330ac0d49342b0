#pragma once

// Runs a test in a language, with the catalogues the build compiled (VELMO_LOCALE_DIR).

#include <libintl.h>

#include <clocale>
#include <cstdlib>

#include "base/translate.hpp"

namespace velmo {

class InLanguage {
public:
    explicit InLanguage(const char* language) {
        ::setenv("LANGUAGE", language, 1);
        // Messages follow LANGUAGE in any locale but "C"; setting the locale also drops
        // the translations looked up so far.
        std::setlocale(LC_ALL, "C.UTF-8");
        bindtextdomain(TEXT_DOMAIN, VELMO_LOCALE_DIR);
        bind_textdomain_codeset(TEXT_DOMAIN, "UTF-8");
    }
    ~InLanguage() {
        ::unsetenv("LANGUAGE");
        std::setlocale(LC_ALL, "C");
    }
    InLanguage(const InLanguage&) = delete;
    InLanguage& operator=(const InLanguage&) = delete;
};

}  // namespace velmo
