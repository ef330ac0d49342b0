#include "origin/server_origin.hpp"

#include <array>

namespace velmo {

namespace {

// The characters with the Unicode White_Space property, in UTF-8.
constexpr std::array<std::string_view, 25> WHITE_SPACE = {
    "\t", "\n", "\v", "\f", "\r", " ", "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80",
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84",
    "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89",
    "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

std::size_t leading_space_length(std::string_view text) {
    for (std::string_view space : WHITE_SPACE) {
        if (text.starts_with(space)) return space.size();
    }
    return 0;
}

std::size_t trailing_space_length(std::string_view text) {
    for (std::string_view space : WHITE_SPACE) {
        if (text.ends_with(space)) return space.size();
    }
    return 0;
}

std::string_view trim_white_space(std::string_view text) {
    while (std::size_t length = leading_space_length(text)) text.remove_prefix(length);
    while (std::size_t length = trailing_space_length(text)) text.remove_suffix(length);
    return text;
}

bool is_loopback_host(std::string_view host) {
    return host == "localhost" || host == "127.0.0.1" || host == "[::1]";
}

Error message(std::string_view text) { return fail(translate(text)); }

}  // namespace

Result<ServerOrigin> normalize_server_url(std::string_view input) {
    const std::string_view trimmed = trim_white_space(input);
    if (trimmed.empty()) return message(ENTER_SERVER_ADDRESS);

    const std::string candidate = trimmed.find("://") != std::string_view::npos
                                      ? std::string(trimmed)
                                      : std::string("https://").append(trimmed);

    const auto parsed = url::parse(candidate);
    if (!parsed) return message(NOT_A_WEB_ADDRESS);
    const url::Url& address = parsed.value();
    if (!address.has_host()) return message(NOT_A_WEB_ADDRESS);

    const bool loopback = is_loopback_host(address.hostname());
    if (address.scheme() == "http") {
        if (!loopback) return message(USE_HTTPS_NOT_HTTP);
    } else if (address.scheme() != "https") {
        return message(USE_HTTPS);
    }

    if (!address.username().empty() || !address.password().empty()) {
        return message(LEAVE_OUT_CREDENTIALS);
    }

    std::string origin_text = address.scheme() + "://" + address.hostname();
    if (address.port_number()) origin_text.append(":").append(std::to_string(*address.port_number()));
    auto origin = url::parse(origin_text);
    if (!origin) return fail(origin.error());
    return ServerOrigin(std::move(origin).value());
}

std::optional<ServerOrigin> default_server() {
    auto server = normalize_server_url(DEFAULT_SERVER);
    if (!server) return std::nullopt;
    return std::move(server).value();
}

std::vector<ServerOrigin> retired_servers() { return retired_servers(RETIRED_SERVERS); }

std::vector<ServerOrigin> retired_servers(std::string_view list_text) {
    std::vector<ServerOrigin> servers;
    std::size_t start = 0;
    while (start <= list_text.size()) {
        std::size_t end = list_text.find(',', start);
        if (end == std::string_view::npos) end = list_text.size();
        auto server = normalize_server_url(list_text.substr(start, end - start));
        if (server) servers.push_back(std::move(server).value());
        start = end + 1;
    }
    return servers;
}

bool is_web_scheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

bool on_server(const ServerOrigin& server, const url::Url& address, BlobAddresses blobs) {
    const auto& scheme = address.scheme();
    if (!is_web_scheme(scheme) && !(scheme == "blob" && blobs == BlobAddresses::of_their_creator)) return false;
    return url::same_origin(address, server.url());
}

bool on_server(const ServerOrigin& server, std::string_view address, BlobAddresses blobs) {
    auto parsed = url::parse(address);
    return parsed && on_server(server, parsed.value(), blobs);
}

}  // namespace velmo
