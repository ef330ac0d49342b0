#include "server_choice/strip_face.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string_view>
#include <utility>

namespace velmo {
namespace {

// Light enough text reads on all of them; none is the badge's red or the shown border's blue.
constexpr std::array<std::string_view, 8> PALETTE{"#2f6f9f", "#2e8b57", "#b5542b", "#8e44ad",
                                                  "#16808a", "#a6711f", "#5d6d7e", "#7a4fd6"};

// The host's labels and then the port, when the address names one; letters and digits only,
// in lower case.
std::vector<std::string> parts_of(const ServerOrigin& server) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : server.url().hostname() + ".") {
        if (c == '.') {
            if (!part.empty()) parts.push_back(std::exchange(part, std::string()));
        } else if (std::isalnum(static_cast<unsigned char>(c))) {
            part += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    if (auto port = server.url().port_number()) parts.push_back(std::to_string(*port));
    return parts;
}

std::size_t first_difference(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

std::string strip_letters(const ServerOrigin& server, const std::vector<ServerOrigin>& others) {
    const auto parts = parts_of(server);
    if (parts.empty()) return "?";
    std::vector<std::vector<std::string>> other_parts;
    for (const auto& other : others) {
        if (!(other == server)) other_parts.push_back(parts_of(other));
    }
    std::size_t part = parts.size();
    for (const auto& other : other_parts) {
        std::size_t i = 0;
        while (i < parts.size() && i < other.size() && parts[i] == other[i]) ++i;
        if (i < parts.size()) part = std::min(part, i);
    }
    if (part == parts.size()) part = 0;
    const std::string& word = parts[part];
    // The latest place where the word first differs from another's: the earlier ones are
    // told apart by the first letter or by it as well, mostly.
    std::size_t second = 0;
    for (const auto& other : other_parts) {
        if (part >= other.size()) continue;
        const std::size_t at = first_difference(word, other[part]);
        if (at > 0 && at < word.size()) second = std::max(second, at);
    }
    std::string letters(1, upper(word[0]));
    if (second > 0) {
        letters += upper(word[second]);
    } else if (word.size() > 1) {
        letters += upper(word[1]);
    } else if (part + 1 < parts.size()) {
        letters += upper(parts[part + 1][0]);
    }
    return letters;
}

std::string strip_colour(const ServerOrigin& server) {
    // FNV-1a: stable across runs and builds, unlike std::hash.
    std::uint32_t hash = 2166136261u;
    for (const char c : server.origin_text()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return std::string(PALETTE[hash % PALETTE.size()]);
}

}  // namespace velmo
