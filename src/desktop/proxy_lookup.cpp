// The desktop's proxy settings for the updater's requests, through GIO's default proxy
// resolver: the same answer the pages' network stack gets.

#include <gio/gio.h>

#include "shell/platform.hpp"

namespace velmo {

namespace {

constexpr std::string_view DIRECT = "direct://";
// GIO's name for a SOCKS proxy of unstated version; the HTTP library's for version 5.
constexpr std::string_view ANY_SOCKS = "socks://";
constexpr std::string_view SOCKS5 = "socks5://";

}  // namespace

std::optional<std::string> desktop_proxy_for(std::string_view url) {
    GProxyResolver* resolver = g_proxy_resolver_get_default();
    if (resolver == nullptr) return std::nullopt;
    const std::string address(url);
    g_autoptr(GError) error = nullptr;
    g_auto(GStrv) proxies = g_proxy_resolver_lookup(resolver, address.c_str(), nullptr, &error);
    if (proxies == nullptr || proxies[0] == nullptr) return std::nullopt;
    std::string first = proxies[0];
    if (first == DIRECT) return std::nullopt;
    if (first.starts_with(ANY_SOCKS)) first = std::string(SOCKS5) + first.substr(ANY_SOCKS.size());
    return first;
}

}  // namespace velmo
