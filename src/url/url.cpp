/*
 * Turns the stored parts of a parsed URL back into text and works out its origin. The accessors
 * add the separators that the fields leave out. Both origin() and same_origin() rest on
 * tuple_origin, which yields nothing for an opaque origin, so the text form and the comparison
 * follow the same rule.
 */
#include "url/url.hpp"

namespace velmo::url {

namespace {

struct TupleOrigin {
    std::string scheme;
    std::string host;
    std::optional<std::uint16_t> port;

    bool operator==(const TupleOrigin&) const = default;
};

std::optional<TupleOrigin> tuple_origin(const Url& url) {
    const std::string& scheme = url.scheme();
    // A blob URL takes the origin of the URL held in its path. Only http and https are accepted
    // inside, so the recursion ends after one step.
    if (scheme == "blob") {
        const auto inner = parse(url.pathname());
        if (inner.ok() && (inner.value().scheme() == "http" || inner.value().scheme() == "https")) {
            return tuple_origin(inner.value());
        }
        return std::nullopt;
    }
    if (scheme == "ftp" || scheme == "http" || scheme == "https" || scheme == "ws" ||
        scheme == "wss") {
        return TupleOrigin{scheme, url.hostname(), url.port_number()};
    }
    // The file scheme ends here too: it is special, yet its origin is opaque.
    return std::nullopt;
}

}  // namespace

bool is_special_scheme(std::string_view scheme) {
    return scheme == "ftp" || scheme == "file" || scheme == "http" || scheme == "https" ||
           scheme == "ws" || scheme == "wss";
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "ftp") return 21;
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    return std::nullopt;
}

bool Url::is_special() const { return is_special_scheme(scheme_); }

std::string Url::href() const {
    std::string out = scheme_ + ":";
    if (host_) {
        out += "//";
        if (!username_.empty() || !password_.empty()) {
            out += username_;
            if (!password_.empty()) out.append(":").append(password_);
            out += "@";
        }
        out += *host_;
        if (port_) out.append(":").append(std::to_string(*port_));
    } else if (!opaque_path_ && path_.size() > 1 && path_[0] == '/' && path_[1] == '/') {
        // Keeps a path that starts with an empty segment from reading as an authority.
        out += "/.";
    }
    out += path_;
    // A present but empty query keeps its "?" here, whereas search() returns an empty string for
    // it; fragment and hash() differ in the same way.
    if (query_) out.append("?").append(*query_);
    if (fragment_) out.append("#").append(*fragment_);
    return out;
}

std::string Url::host() const {
    if (!host_) return "";
    if (!port_) return *host_;
    return std::string(*host_).append(":").append(std::to_string(*port_));
}

std::string Url::port() const { return port_ ? std::to_string(*port_) : ""; }

std::string Url::search() const {
    if (!query_ || query_->empty()) return "";
    return std::string("?").append(*query_);
}

std::string Url::hash() const {
    if (!fragment_ || fragment_->empty()) return "";
    return std::string("#").append(*fragment_);
}

std::string Url::origin() const {
    const auto origin = tuple_origin(*this);
    if (!origin) return "null";
    std::string out = origin->scheme + "://" + origin->host;
    if (origin->port) out.append(":").append(std::to_string(*origin->port));
    return out;
}

bool same_origin(const Url& a, const Url& b) {
    const auto first = tuple_origin(a);
    const auto second = tuple_origin(b);
    // Two opaque origins never match, so a URL with an opaque origin is not even same-origin with
    // itself.
    return first && second && *first == *second;
}

}  // namespace velmo::url
