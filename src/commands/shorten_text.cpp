#include "commands/shorten_text.hpp"

namespace velmo {
namespace {

constexpr std::string_view REPLACEMENT_CHARACTER = "\uFFFD";

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence at the start of the text, or 0 when there is none.
std::size_t sequence_length(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return 1;

    std::size_t length = 0;
    // Bounds for the second byte exclude overlong forms, surrogates and values above U+10FFFF.
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) second_low = 0xA0;
        if (lead == 0xED) second_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) second_low = 0x90;
        if (lead == 0xF4) second_high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    const auto second = static_cast<unsigned char>(text[1]);
    if (second < second_low || second > second_high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!is_continuation(static_cast<unsigned char>(text[i]))) return 0;
    return length;
}

}  // namespace

std::string shorten_text(std::string_view text, std::size_t limit) {
    std::size_t offset = 0;
    for (std::size_t count = 0; offset < text.size(); ++count) {
        if (count == limit) return std::string(text.substr(0, offset)).append(ELLIPSIS);
        const std::size_t length = sequence_length(text.substr(offset));
        offset += length == 0 ? 1 : length;
    }
    return std::string(text);
}

std::string with_replacement_characters(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t length = sequence_length(text.substr(offset));
        if (length == 0) {
            result.append(REPLACEMENT_CHARACTER);
            offset += 1;
        } else {
            result.append(text.substr(offset, length));
            offset += length;
        }
    }
    return result;
}

}  // namespace velmo
