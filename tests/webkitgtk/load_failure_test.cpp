/*
 * Builds GLib errors as GIO, its TLS layer and WebKit would report them and checks which reason
 * load_failure_of gives for each. Loads that were cancelled or interrupted by a policy decision
 * must give no reason at all.
 */
#include <gtest/gtest.h>

#include <memory>

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include "webkitgtk/load_failure.hpp"

namespace velmo::webkitgtk {
namespace {

TEST(LoadFailureTest, EngineErrorsBecomeTheReasonsTheUserCanActOn) {
    struct Case {
        const char* name;
        GQuark domain;
        int code;
        std::optional<LoadFailure> want;
    };
    // Error codes are unique only within their domain, so each case names both. Two TLS codes
    // share not_tls, and the general G_IO_ERROR_FAILED ends up as other.
    const Case cases[] = {
        {"name not found", G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, LoadFailure::name_not_resolved},
        {"refused", G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, LoadFailure::refused},
        {"timed out", G_IO_ERROR, G_IO_ERROR_TIMED_OUT, LoadFailure::timed_out},
        {"no network", G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, LoadFailure::network},
        {"bad certificate", G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, LoadFailure::tls},
        {"no TLS answer", G_TLS_ERROR, G_TLS_ERROR_NOT_TLS, LoadFailure::not_tls},
        {"https to a plain http server", G_TLS_ERROR, G_TLS_ERROR_MISC, LoadFailure::not_tls},
        {"a port the engine keeps closed", WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT,
         LoadFailure::restricted_port},
        {"refused by the navigation policy", WEBKIT_POLICY_ERROR,
         WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, std::nullopt},
        {"cancelled by another load", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, std::nullopt},
        {"something else", G_IO_ERROR, G_IO_ERROR_FAILED, LoadFailure::other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The test owns the error and frees it at the end of each pass; load_failure_of only gets
        // the raw pointer.
        std::unique_ptr<GError, decltype(&g_error_free)> error(g_error_new_literal(c.domain, c.code, "test"),
                                                              g_error_free);
        EXPECT_EQ(load_failure_of(error.get()), c.want);
    }
}

}  // namespace
}  // namespace velmo::webkitgtk
