/*
 * Turns the host part of a URL into its canonical text or a failure message. A leading bracket
 * selects IPv6, an opaque host is only checked and percent-encoded, and other input is
 * percent-decoded, passed through domain_to_ascii and checked for forbidden characters. If the
 * last label of the result looks numeric, the whole must parse as IPv4 and cannot come back as a
 * name. The helpers share no state between calls.
 */
#include "url/host.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "url/idna.hpp"
#include "url/percent_encode.hpp"
#include "base/utf8.hpp"

namespace velmo::url {

namespace {

constexpr std::string_view INVALID_IPV6 = "invalid IPv6 address";
constexpr std::string_view INVALID_IPV4 = "invalid IPv4 address";
constexpr std::string_view INVALID_DOMAIN = "invalid domain name";
constexpr std::string_view FORBIDDEN_HOST_CHARACTER = "forbidden character in host";

using Ipv6Address = std::array<std::uint16_t, 8>;

bool is_digit(int c) { return c >= '0' && c <= '9'; }

bool is_forbidden_host_code_point(unsigned char c) {
    switch (c) {
        case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
        case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
            return true;
        default:
            return false;
    }
}

bool is_forbidden_domain_code_point(unsigned char c) {
    return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
    Ipv6Address address{};
    int piece_index = 0;
    // Index of the first piece after "::". The gap itself advances piece_index by one, so it
    // stands for at least one zero piece.
    std::optional<int> compress;
    std::size_t pointer = 0;
    // Bytes are widened as unsigned, so -1 can only mean the end of the input and lookahead needs
    // no bounds checks.
    auto at = [&](std::size_t i) -> int {
        return i < input.size() ? static_cast<unsigned char>(input[i]) : -1;
    };

    if (at(pointer) == ':') {
        if (at(pointer + 1) != ':') return std::nullopt;
        pointer += 2;
        ++piece_index;
        compress = piece_index;
    }
    while (at(pointer) != -1) {
        if (piece_index == 8) return std::nullopt;
        if (at(pointer) == ':') {
            if (compress) return std::nullopt;
            ++pointer;
            ++piece_index;
            compress = piece_index;
            continue;
        }
        int value = 0;
        int length = 0;
        while (length < 4 && at(pointer) != -1 && is_hex_digit(static_cast<unsigned char>(at(pointer)))) {
            value = value * 0x10 + hex_value(static_cast<unsigned char>(at(pointer)));
            ++pointer;
            ++length;
        }
        // A dot shows that the digits just read as hex begin a dotted IPv4 tail, so the pointer
        // goes back over them to read them again as decimal. The tail fills two pieces, hence the
        // limit of 6.
        if (at(pointer) == '.') {
            if (length == 0) return std::nullopt;
            pointer -= static_cast<std::size_t>(length);
            if (piece_index > 6) return std::nullopt;
            int numbers_seen = 0;
            while (at(pointer) != -1) {
                std::optional<int> ipv4_piece;
                if (numbers_seen > 0) {
                    if (at(pointer) == '.' && numbers_seen < 4) {
                        ++pointer;
                    } else {
                        return std::nullopt;
                    }
                }
                if (!is_digit(at(pointer))) return std::nullopt;
                while (is_digit(at(pointer))) {
                    const int number = at(pointer) - '0';
                    if (!ipv4_piece) {
                        ipv4_piece = number;
                    } else if (*ipv4_piece == 0) {
                        // A second digit after a leading zero is refused, so "0" passes and "01"
                        // does not.
                        return std::nullopt;
                    } else {
                        *ipv4_piece = *ipv4_piece * 10 + number;
                    }
                    if (*ipv4_piece > 255) return std::nullopt;
                    ++pointer;
                }
                // Two decimal bytes share one piece: 192 then 168 gives 192 * 256 + 168, which is
                // 0xC0A8.
                address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
            }
            if (numbers_seen != 4) return std::nullopt;
            break;
        }
        if (at(pointer) == ':') {
            ++pointer;
            // A single colon at the end, as in "1:", fails here. In "1::" the second colon is
            // still ahead, and the next pass takes it as the gap.
            if (at(pointer) == -1) return std::nullopt;
        } else if (at(pointer) != -1) {
            return std::nullopt;
        }
        address[piece_index] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    // Pieces after the gap move to the end and zeros take their place. "1::2" is read as 1 at
    // index 0 and 2 at index 2 with compress 2, so one swap puts the 2 at index 7.
    if (compress) {
        int swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        return std::nullopt;
    }
    return address;
}

std::string serialize_ipv6(const Ipv6Address& address) {
    // The first longest run of two or more zero pieces is written as "::".
    int compress = -1;
    int best_length = 1;
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && address[j] == 0) ++j;
        if (j - i > best_length) {
            compress = i;
            best_length = j - i;
        }
        i = (j == i) ? i + 1 : j;
    }
    static constexpr char HEX_LOWER[] = "0123456789abcdef";
    std::string out = "[";
    for (int i = 0; i < 8; ++i) {
        if (i == compress) {
            // The piece before the run has already written one colon, so a second completes the
            // "::"; only a run at the start needs both. The loop's own increment makes the last
            // step past the run.
            out += (i == 0) ? "::" : ":";
            i += best_length - 1;
            continue;
        }
        const std::uint16_t piece = address[i];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const int digit = (piece >> shift) & 0xF;
            // Leading zeros are skipped, but the lowest digit is written regardless, so a zero
            // piece gives "0".
            if (digit != 0 || started || shift == 0) {
                out.push_back(HEX_LOWER[digit]);
                started = true;
            }
        }
        if (i != 7) out.push_back(':');
    }
    out.push_back(']');
    return out;
}

// Returns at least one part, even for empty input, so callers can use back() without a check.
std::vector<std::string_view> split_on_dots(std::string_view input) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = input.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(input.substr(start));
            return parts;
        }
        parts.push_back(input.substr(start, dot - start));
        start = dot + 1;
    }
}

// Values beyond 2^32 all fail later, so the number is capped to stay in range.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    if (input.empty()) return std::nullopt;
    // The prefix picks the base: "0x10" is 16, "010" is 8, and a lone "0" stays decimal. With
    // nothing after it, "0x" counts as 0.
    int radix = 10;
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    // One more hex digit on a capped value reaches only about 2^44, which fits in 64 bits, and the
    // cap still exceeds the largest limit in parse_ipv4, 2^32.
    constexpr std::uint64_t CAP = std::uint64_t{1} << 40;
    std::uint64_t value = 0;
    for (char ch : input) {
        const auto c = static_cast<unsigned char>(ch);
        int digit = 0;
        if (radix == 16 && is_hex_digit(c)) {
            digit = hex_value(c);
        } else if (c >= '0' && c < '0' + std::min(radix, 10)) {
            digit = c - '0';
        } else {
            return std::nullopt;
        }
        value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
        if (value > CAP) value = CAP;
    }
    return value;
}

bool ends_in_a_number(std::string_view input) {
    std::vector<std::string_view> parts = split_on_dots(input);
    // One trailing dot is ignored, so "1.2.3.4." is judged by its "4".
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    if (!last.empty()) {
        bool all_digits = true;
        for (char c : last) all_digits = all_digits && is_digit(static_cast<unsigned char>(c));
        if (all_digits) return true;
    }
    return parse_ipv4_number(last).has_value();
}

velmo::Result<std::string> parse_ipv4(std::string_view input) {
    std::vector<std::string_view> parts = split_on_dots(input);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return velmo::fail(std::string(INVALID_IPV4));
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        const auto number = parse_ipv4_number(part);
        if (!number) return velmo::fail(std::string(INVALID_IPV4));
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return velmo::fail(std::string(INVALID_IPV4));
    }
    const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) return velmo::fail(std::string(INVALID_IPV4));
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        address += numbers[i] << (8 * (3 - i));
    }
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift != 0) out.push_back('.');
    }
    return out;
}

// Numeric forms are not interpreted here, and an empty host passes.
velmo::Result<std::string> parse_opaque_host(std::string_view input) {
    for (char c : input) {
        if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
            return velmo::fail(std::string(FORBIDDEN_HOST_CHARACTER));
        }
    }
    return percent_encode(input, EncodeSet::c0_control);
}

}  // namespace

velmo::Result<std::string> parse_host(std::string_view input, bool is_opaque) {
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']' || input.size() < 2) return velmo::fail(std::string(INVALID_IPV6));
        const auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) return velmo::fail(std::string(INVALID_IPV6));
        return serialize_ipv6(*address);
    }
    if (is_opaque) return parse_opaque_host(input);

    // Decoding comes first so that later steps see the real characters: "ex%41mple.com" becomes
    // "exAmple.com" and then "example.com".
    const std::string domain = to_valid_utf8(percent_decode(input));
    const auto ascii = domain_to_ascii(domain);
    if (!ascii || ascii->empty()) return velmo::fail(std::string(INVALID_DOMAIN));
    // The check runs on the converted name because decoding can bring out delimiters, as when
    // "a%2Fb" becomes "a/b".
    for (char c : *ascii) {
        if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
            return velmo::fail(std::string(FORBIDDEN_HOST_CHARACTER));
        }
    }
    if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
    return *ascii;
}

}  // namespace velmo::url
