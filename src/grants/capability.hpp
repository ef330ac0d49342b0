#pragma once

#include <string>
#include <vector>

namespace velmo {

// A grant: which pages (windows, and remote URL patterns or the local pages) may use
// which permissions.
struct Capability {
    std::string identifier;
    std::vector<std::string> windows;
    std::vector<std::string> remote_patterns;  // "origin" or "origin/*"
    bool local = false;                        // applies to the built-in pages
    std::vector<std::string> permissions;
    // With local: the built-in pages it applies to, by file name ("index.html"); empty: all.
    std::vector<std::string> local_pages;
};

}  // namespace velmo
