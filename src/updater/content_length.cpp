/*
 * Reads a Content-Length value as a number, or as nothing when it isn't one.
 */
#include "updater/content_length.hpp"

#include <charconv>

namespace velmo {

std::optional<std::uint64_t> announced_total(std::string_view value) {
    if (value.starts_with('+')) value.remove_prefix(1);
    if (value.empty()) return std::nullopt;
    for (char c : value)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t total = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), total);
    // A digit string past 64 bits, such as 18446744073709551616, sets error here.
    if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
    return total;
}

}  // namespace velmo
