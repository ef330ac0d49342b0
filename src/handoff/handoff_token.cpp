#include "handoff/handoff_token.hpp"

#include <algorithm>
#include <array>

#include "handoff/random_bytes.hpp"

namespace velmo {

namespace {

constexpr std::size_t MIN_TOKEN_LENGTH = 16;
constexpr std::size_t MAX_TOKEN_LENGTH = 128;
constexpr std::size_t STATE_BYTES = 24;
constexpr std::string_view HEX_DIGITS = "0123456789abcdef";

// Spelled out rather than <cctype>, whose answers depend on the locale.
bool is_token_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

bool is_valid_handoff_token(std::string_view text) {
    return text.size() >= MIN_TOKEN_LENGTH && text.size() <= MAX_TOKEN_LENGTH &&
           std::all_of(text.begin(), text.end(), is_token_character);
}

Result<std::string> new_state_token() {
    std::array<unsigned char, STATE_BYTES> bytes{};
    if (auto filled = fill_random(bytes); !filled) return fail(filled.error());
    std::string token;
    token.reserve(bytes.size() * 2);
    for (const unsigned char byte : bytes) {
        token.push_back(HEX_DIGITS[byte >> 4]);
        token.push_back(HEX_DIGITS[byte & 0x0f]);
    }
    return token;
}

}  // namespace velmo
