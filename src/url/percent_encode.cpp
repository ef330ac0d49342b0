/*
 * Escapes and unescapes text byte by byte, with a named set deciding which bytes need escaping.
 * The rule for one byte and one set is in is_in; make_tables runs it over all 256 byte values of
 * each set at compile time, so in_encode_set is only a lookup. Encoding passes each byte through
 * append_percent_encoded, apart from spaces turned into plus signs. Decoding consults no set and
 * leaves a plus sign as it is.
 */
#include "url/percent_encode.hpp"

#include <array>

namespace velmo::url {

namespace {

// Larger sets call the smaller one they extend, so a character added to query also reaches
// special_query, path, userinfo, component and form_urlencoded. The fragment set stands apart from
// that chain.
constexpr bool is_in(unsigned char c, EncodeSet set) {
    // Control bytes, DEL and every byte of a multi-byte UTF-8 character are escaped in all sets,
    // which leaves only 0x20 to 0x7E for the cases below.
    if (c < 0x20 || c > 0x7E) return true;
    switch (set) {
        case EncodeSet::c0_control:
            return false;
        case EncodeSet::fragment:
            return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
        case EncodeSet::query:
            return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
        case EncodeSet::special_query:
            return is_in(c, EncodeSet::query) || c == '\'';
        case EncodeSet::path:
            return is_in(c, EncodeSet::query) || c == '?' || c == '^' || c == '`' || c == '{' ||
                   c == '}';
        case EncodeSet::userinfo:
            return is_in(c, EncodeSet::path) || c == '/' || c == ':' || c == ';' || c == '=' ||
                   c == '@' || (c >= '[' && c <= '^') || c == '|';
        case EncodeSet::component:
            return is_in(c, EncodeSet::userinfo) || (c >= '$' && c <= '&') || c == '+' || c == ',';
        case EncodeSet::form_urlencoded:
            return is_in(c, EncodeSet::component) || c == '!' || (c >= '\'' && c <= ')') ||
                   c == '~';
    }
    return true;
}

// Relies on form_urlencoded being the last enumerator; a set added after it would get no table.
constexpr int SET_COUNT = static_cast<int>(EncodeSet::form_urlencoded) + 1;

constexpr std::array<std::array<bool, 256>, SET_COUNT> make_tables() {
    std::array<std::array<bool, 256>, SET_COUNT> tables{};
    for (int set = 0; set < SET_COUNT; ++set) {
        for (int c = 0; c < 256; ++c) {
            tables[set][c] = is_in(static_cast<unsigned char>(c), static_cast<EncodeSet>(set));
        }
    }
    return tables;
}

constexpr auto TABLES = make_tables();

constexpr char HEX_UPPER[] = "0123456789ABCDEF";

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
    return TABLES[static_cast<int>(set)][byte];
}

void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set) {
    if (!in_encode_set(byte, set)) {
        out.push_back(static_cast<char>(byte));
        return;
    }
    out.push_back('%');
    out.push_back(HEX_UPPER[byte >> 4]);
    out.push_back(HEX_UPPER[byte & 0x0F]);
}

std::string percent_encode(std::string_view text, EncodeSet set, bool space_as_plus) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Tested before the set, since most sets hold the space and would give %20. A literal +
        // becomes %2B only with component or form_urlencoded.
        if (space_as_plus && c == ' ') {
            out.push_back('+');
        } else {
            append_percent_encoded(out, static_cast<unsigned char>(c), set);
        }
    }
    return out;
}

bool is_hex_digit(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Call only with a byte that is_hex_digit accepts: whatever is not 0-9 or a-f is computed as A-F.
int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A % without two hex digits after it is copied unchanged, as in "%4" or "%zz", while
        // "%41" gives the byte 0x41.
        if (c == '%' && i + 2 < text.size() && is_hex_digit(static_cast<unsigned char>(text[i + 1])) &&
            is_hex_digit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(static_cast<char>(hex_value(static_cast<unsigned char>(text[i + 1])) * 16 +
                                            hex_value(static_cast<unsigned char>(text[i + 2]))));
            i += 2;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

}  // namespace velmo::url
