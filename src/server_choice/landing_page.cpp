/*
 * Resolves the fixed landing path against a server's URL; on failure one function passes the error
 * on, the other falls back to the server's own address.
 */
#include "server_choice/landing_page.hpp"

#include "url/url.hpp"

namespace velmo {

Result<std::string> landing_address(const ServerOrigin& server) {
    auto base = server.url();
    auto landing = url::parse(LANDING_PATH, &base);
    if (!landing) return fail(landing.error());
    return landing.value().href();
}

std::string first_address(const ServerOrigin& server) {
    auto landing = landing_address(server);
    return landing ? landing.value() : server.url_text();
}

}  // namespace velmo
