/*
 * Walks text one UTF-8 sequence at a time, either to cut it after a number of characters or to
 * replace malformed bytes. Both loops take a malformed byte as a step of one, so they get past bad
 * input without splitting a well-formed sequence.
 */
#include "base/shorten_text.hpp"

#include "base/utf8.hpp"

namespace velmo {
namespace {

// A byte that does not start a well-formed sequence counts on its own.
std::size_t character_length(std::string_view text) {
    const auto sequence = utf8_sequence_at(text);
    return sequence.valid ? sequence.length : 1;
}

}  // namespace

std::string shorten_text(std::string_view text, std::size_t limit) {
    std::size_t offset = 0;
    for (std::size_t count = 0; offset < text.size(); ++count) {
        // Reached only with text left over: with limit 3, "abcd" becomes "abc" and the ellipsis,
        // while "abc" leaves the loop whole.
        if (count == limit) return std::string(text.substr(0, offset)).append(ELLIPSIS);
        offset += character_length(text.substr(offset));
    }
    return std::string(text);
}

std::string with_replacement_characters(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto sequence = utf8_sequence_at(text.substr(offset));
        if (sequence.valid) {
            result.append(text.substr(offset, sequence.length));
            offset += sequence.length;
        } else {
            result.append(REPLACEMENT_CHARACTER);
            offset += 1;
        }
    }
    return result;
}

}  // namespace velmo
