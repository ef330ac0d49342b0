#include "url/idna.hpp"

#include <unicode/uidna.h>

#include <memory>

namespace velmo::url {

namespace {

struct IdnaCloser {
    void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// ICU's UTS #46 object is immutable and safe to share between threads.
const UIDNA* uts46() {
    static const std::unique_ptr<UIDNA, IdnaCloser> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* idna = uidna_openUTS46(
            UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
        if (U_FAILURE(status)) idna = nullptr;
        return std::unique_ptr<UIDNA, IdnaCloser>(idna);
    }();
    return instance.get();
}

// The checks the URL Standard switches off (CheckHyphens and VerifyDnsLength);
// ICU runs them anyway and reports each as its own bit.
constexpr uint32_t IGNORED_ERRORS = UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN |
                                    UIDNA_ERROR_HYPHEN_3_4 | UIDNA_ERROR_EMPTY_LABEL |
                                    UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

// ICU's work on a domain grows faster than its length (Punycode, and labels
// rewritten in place), so hosts longer than this that need it are refused. No
// name server takes a name anywhere near this long.
constexpr std::size_t MAX_PROCESSED_DOMAIN_BYTES = 16 * 1024;

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_ace_prefix(std::string_view label) {
    return label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' &&
           label[2] == '-' && label[3] == '-';
}

// For ASCII input without Punycode labels UTS #46 comes down to lower-casing.
bool needs_full_processing(std::string_view domain) {
    for (char c : domain) {
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    }
    std::size_t start = 0;
    while (start <= domain.size()) {
        std::size_t end = domain.find('.', start);
        if (end == std::string_view::npos) end = domain.size();
        if (starts_with_ace_prefix(domain.substr(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
    if (!needs_full_processing(domain)) {
        std::string lowered(domain);
        for (char& c : lowered) c = ascii_lower(c);
        return lowered;
    }
    const UIDNA* idna = uts46();
    if (idna == nullptr || domain.size() > MAX_PROCESSED_DOMAIN_BYTES) {
        return std::nullopt;
    }
    std::string out(domain.size() * 4 + 64, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        const int32_t length = uidna_nameToASCII_UTF8(
            idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
            static_cast<int32_t>(out.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
            out.assign(static_cast<std::size_t>(length) + 1, '\0');
            continue;
        }
        if (U_FAILURE(status) || (info.errors & ~IGNORED_ERRORS) != 0) return std::nullopt;
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return std::nullopt;
}

}  // namespace velmo::url
