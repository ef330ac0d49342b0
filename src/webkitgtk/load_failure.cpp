#include "webkitgtk/load_failure.hpp"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

namespace velmo::webkitgtk {

std::optional<LoadFailure> load_failure_of(const GError* error) {
    if (error == nullptr) return LoadFailure::other;
    // The engine refuses these ports by itself, before any connection is made.
    if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT))
        return LoadFailure::restricted_port;
    if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR ||
        error->domain == WEBKIT_PLUGIN_ERROR)
        return std::nullopt;
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return std::nullopt;
    if (error->domain == G_RESOLVER_ERROR) return LoadFailure::name_not_resolved;
    // A handshake that got no TLS answer: the server speaks plain http (or no web at all).
    // The TLS library reports a plain-http reply as an unexpected packet, a miscellaneous
    // failure; an untrusted certificate comes by the engine's own TLS-errors signal.
    if (g_error_matches(error, G_TLS_ERROR, G_TLS_ERROR_NOT_TLS) || g_error_matches(error, G_TLS_ERROR, G_TLS_ERROR_MISC))
        return LoadFailure::not_tls;
    if (error->domain == G_TLS_ERROR) return LoadFailure::tls;
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
            case G_IO_ERROR_CONNECTION_REFUSED: return LoadFailure::refused;
            case G_IO_ERROR_TIMED_OUT: return LoadFailure::timed_out;
            case G_IO_ERROR_HOST_UNREACHABLE:
            case G_IO_ERROR_NETWORK_UNREACHABLE: return LoadFailure::network;
            default: break;
        }
    }
    return LoadFailure::other;
}

}  // namespace velmo::webkitgtk
