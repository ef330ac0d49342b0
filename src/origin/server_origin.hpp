#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/translate.hpp"
#include "base/result.hpp"
#include "url/url.hpp"

namespace velmo {

// The messages the connect page shows unchanged.
constexpr std::string_view ENTER_SERVER_ADDRESS = N_("Enter your server's address.");
constexpr std::string_view NOT_A_WEB_ADDRESS = N_("That doesn't look like a web address.");
constexpr std::string_view USE_HTTPS_NOT_HTTP =
    N_("Use an https:// address (plain http only works for localhost).");
constexpr std::string_view USE_HTTPS = N_("Use an https:// address.");
constexpr std::string_view LEAVE_OUT_CREDENTIALS =
    N_("Leave the username and password out of the address.");

// The maker's hosted service, and its former addresses separated by commas.
constexpr std::string_view DEFAULT_SERVER = "https://app.velmo.chat";
constexpr std::string_view RETIRED_SERVERS = "https://chat.velmo.chat";

// A server named by its origin: scheme, host and port, with path "/".
class ServerOrigin {
public:
    // The full serialisation, ending in "/".
    std::string url_text() const { return url_.href(); }
    // The same without the final "/".
    std::string origin_text() const { return url_.origin(); }
    const url::Url& url() const { return url_; }

    bool operator==(const ServerOrigin& other) const { return url::same_origin(url_, other.url_); }

private:
    friend Result<ServerOrigin> normalize_server_url(std::string_view input);
    explicit ServerOrigin(url::Url url) : url_(std::move(url)) {}

    url::Url url_;
};

// http and https: the schemes whose addresses have an origin of their own.
bool is_web_scheme(std::string_view scheme);

// Whether a blob: address counts as its creator's: a download that the server's page made
// from one counts as the server's; a navigation to one never takes the server's rights.
enum class BlobAddresses { not_on_server, of_their_creator };

// Whether the address is a web address (http, https) of the server's origin.
bool on_server(const ServerOrigin& server, const url::Url& address,
               BlobAddresses blobs = BlobAddresses::not_on_server);
// The same for an address as text; one that does not parse is on no server.
bool on_server(const ServerOrigin& server, std::string_view address,
               BlobAddresses blobs = BlobAddresses::not_on_server);

// Turns what a user typed (or a stored or built-in address) into a server origin,
// or into one of the messages above.
Result<ServerOrigin> normalize_server_url(std::string_view input);

std::optional<ServerOrigin> default_server();
std::vector<ServerOrigin> retired_servers();
// The entries of a comma-separated list that are valid server addresses, in order.
std::vector<ServerOrigin> retired_servers(std::string_view list_text);

}  // namespace velmo
