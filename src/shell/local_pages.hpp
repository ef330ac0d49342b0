#pragma once

#include <string>
#include <string_view>

namespace velmo {

// The built-in pages are served on a scheme of the client's own, registered as secure.
inline constexpr std::string_view LOCAL_SCHEME = "velmo-ui";
inline constexpr std::string_view LOCAL_ORIGIN = "velmo-ui://app";

// The built-in pages that windows show, by file name.
inline constexpr std::string_view CONNECT_PAGE = "index.html";
inline constexpr std::string_view LAUNCH_PAGE = "updater.html";
inline constexpr std::string_view UNREACHABLE_PAGE = "unreachable.html";
// Shown in place of a server's page whose process keeps ending.
inline constexpr std::string_view STOPPED_PAGE = "stopped.html";

// Whether the address, written out as the engine or the client's URL parser writes it, is
// one of the built-in pages: on the client's own origin, with no port or user of its own.
constexpr bool is_local_page(std::string_view address) {
    if (!address.starts_with(LOCAL_ORIGIN)) return false;
    const auto rest = address.substr(LOCAL_ORIGIN.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

inline std::string local_page_url(std::string_view page) {
    return std::string(LOCAL_ORIGIN) + "/" + std::string(page);
}

}  // namespace velmo
