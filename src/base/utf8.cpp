/*
 * Measures UTF-8 sequences from the front of a text and rebuilds the text with its ill-formed
 * parts replaced. One routine judges a single sequence; the other calls it in a loop, copies or
 * replaces what was measured and drops that many bytes.
 */
#include "base/utf8.hpp"

namespace velmo {

Utf8Sequence utf8_sequence_at(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return {1, true};

    std::size_t needed = 0;
    // Bounds for the second byte exclude overlong forms, surrogates and values above U+10FFFF.
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        if (lead == 0xE0) lower = 0xA0;
        if (lead == 0xED) upper = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        if (lead == 0xF0) lower = 0x90;
        if (lead == 0xF4) upper = 0x8F;
    } else {
        // Bytes 80 to C1 and F5 to FF cannot start a sequence, so they are consumed one at a time.
        return {1, false};
    }
    std::size_t length = 1;
    while (length <= needed && length < text.size()) {
        const auto next = static_cast<unsigned char>(text[length]);
        if (next < lower || next > upper) break;
        // Only the second byte has narrowed bounds; later ones may be anything from 80 to BF.
        lower = 0x80;
        upper = 0xBF;
        ++length;
    }
    // A text that ends early is ill-formed too: E2 82 alone gives length 2 where 3 are needed.
    return {length, length == needed + 1};
}

std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const auto sequence = utf8_sequence_at(bytes);
        // The byte that broke a sequence is read again on its own.
        if (sequence.valid) {
            out.append(bytes.substr(0, sequence.length));
        } else {
            out += REPLACEMENT_CHARACTER;
        }
        bytes.remove_prefix(sequence.length);
    }
    return out;
}

}  // namespace velmo
