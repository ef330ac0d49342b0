/*
 * Two tests on a raw argument: an exact one for links to act on, and a looser one that ignores
 * case and needs no slashes.
 */
#include "state/app_links.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace velmo {

bool is_app_link(std::string_view argument, std::string_view scheme) {
    return argument.starts_with(scheme) && argument.substr(scheme.size()).starts_with("://");
}

bool names_app_scheme(std::string_view argument, std::string_view scheme) {
    // Checked first, so that the index is in range and the comparison cannot run past the
    // argument.
    if (argument.size() <= scheme.size() || argument[scheme.size()] != ':') return false;
    return std::equal(scheme.begin(), scheme.end(), argument.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace velmo
