#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace velmo {

// The proxy for an address, or nothing for a direct connection.
using ProxyLookup = std::function<std::optional<std::string>(std::string_view url)>;

// One GET request of the updater. Only https is spoken, the server's certificate is always
// checked against the system's authorities (and the extra ones given), and redirects are
// followed a few times.
struct HttpRequest {
    std::string url;
    std::string_view accept;
    std::string user_agent;
    std::optional<std::chrono::milliseconds> timeout;  // bounds the whole request
    // Asked once for the request's address; without it, or when it answers nothing, the
    // HTTP library's own handling of the proxy variables of the environment applies.
    ProxyLookup proxy_for;
    // PEM files of certificate authorities trusted in addition to the system's store; a file
    // that cannot be read adds none.
    std::vector<std::filesystem::path> authorities;
};

// The final answer's status line and raw Content-Length, after any redirects.
struct ResponseHead {
    long status = 0;
    std::string reason;
    std::optional<std::string> content_length;  // the field value without surrounding blanks
};

// A failure returned by a handler ends the transfer and becomes the request's failure.
struct ResponseHandlers {
    // Called once, before the first chunk, or at the end of an answer without a body.
    std::function<Result<void>(const ResponseHead&)> on_head;
    std::function<Result<void>(std::span<const std::uint8_t>)> on_chunk;
};

// Transport failures carry the HTTP library's own text.
Result<ResponseHead> http_get(const HttpRequest& request, const ResponseHandlers& handlers);

// "velmo-updater/0.3.6".
std::string updater_user_agent(std::string_view version);

}  // namespace velmo
