/*
 * Copies bytes through while checking them as UTF-8, and puts U+FFFD in place of what is
 * malformed. The lead byte fixes how many continuation bytes must follow and the range of the
 * first one.
 */
#include "url/utf8.hpp"

namespace velmo::url {

namespace {

constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

}  // namespace

std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        int needed = 0;
        unsigned char lower = 0x80;
        unsigned char upper = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            // The narrowed bounds refuse overlong forms after E0 and F0, surrogates after ED, and
            // values above U+10FFFF after F4.
            if (lead == 0xE0) lower = 0xA0;
            if (lead == 0xED) upper = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            if (lead == 0xF0) lower = 0x90;
            if (lead == 0xF4) upper = 0x8F;
        } else {
            // Stray continuation bytes, C0, C1 and F5 to FF cannot start a character.
            out += REPLACEMENT_CHARACTER;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        int seen = 0;
        while (seen < needed && j < bytes.size()) {
            const auto next = static_cast<unsigned char>(bytes[j]);
            if (next < lower || next > upper) break;
            // Only the first continuation byte has a special range.
            lower = 0x80;
            upper = 0xBF;
            ++j;
            ++seen;
        }
        if (seen == needed) {
            out.append(bytes.substr(i, j - i));
        } else {
            // The byte that broke the sequence is read again on its own.
            out += REPLACEMENT_CHARACTER;
        }
        // For E2 82 41, j stops at 41, so the output is one U+FFFD and then "A".
        i = j;
    }
    return out;
}

}  // namespace velmo::url
