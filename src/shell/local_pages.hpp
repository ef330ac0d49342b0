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

inline std::string local_page_url(std::string_view page) {
    return std::string(LOCAL_ORIGIN) + "/" + std::string(page);
}

}  // namespace velmo
