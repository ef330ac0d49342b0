#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "url/form_urlencoded.hpp"

namespace velmo::url {

class Parser;

// A parsed URL as the URL Standard defines it. Made only by parse().
struct Url {
public:
    // The accessors return what the standard's URL API returns.
    std::string href() const;
    std::string protocol() const { return scheme_ + ":"; }
    const std::string& username() const { return username_; }
    const std::string& password() const { return password_; }
    std::string host() const;
    std::string hostname() const { return host_.value_or(""); }
    std::string port() const;
    std::string pathname() const { return path_; }
    std::string search() const;
    std::string hash() const;
    // The serialised origin; "null" when the origin is opaque.
    std::string origin() const;

    const std::string& scheme() const { return scheme_; }
    bool has_host() const { return host_.has_value(); }
    const std::optional<std::string>& host_text() const { return host_; }
    std::optional<std::uint16_t> port_number() const { return port_; }
    bool has_opaque_path() const { return opaque_path_; }
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& fragment() const { return fragment_; }
    bool is_special() const;

private:
    friend class Parser;

    std::string scheme_;
    std::string username_;
    std::string password_;
    std::optional<std::string> host_;  // serialised host
    std::optional<std::uint16_t> port_;
    bool opaque_path_ = false;
    // Each segment with a leading "/", or the opaque path as it is.
    std::string path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

// Parses input (any bytes; invalid UTF-8 is read as U+FFFD) against an optional base.
// A failure carries a short English description of what is wrong.
velmo::Result<Url> parse(std::string_view input, const Url* base = nullptr);

// Same origin: both origins are tuples and their scheme, host and port are equal.
bool same_origin(const Url& a, const Url& b);

// The default port of a special scheme, if it has one.
std::optional<std::uint16_t> default_port(std::string_view scheme);
bool is_special_scheme(std::string_view scheme);

}  // namespace velmo::url
