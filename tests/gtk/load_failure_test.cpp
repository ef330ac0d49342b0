/*
 * Errors of GLib's I/O, TLS and resolver domains and of WebKitGTK are sorted into a few
 * LoadFailure classes, or into no failure at all. The test builds one GError for each row of a
 * table and compares the answer of load_failure_of.
 */
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include "gtk/load_failure.hpp"

namespace velmo::gtk {
namespace {

TEST(LoadFailureTest, EachEngineErrorHasTheClassTheUserCanActOn) {
    const struct {
        const char* name;
        GQuark domain;
        // A code means something only within its domain, so a row needs both: a cancelled load can
        // arrive as G_IO_ERROR_CANCELLED or as WEBKIT_NETWORK_ERROR_CANCELLED, and both want
        // nullopt.
        int code;
        std::optional<LoadFailure> want;
    } cases[] = {
        {"unknown host", G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, LoadFailure::name_not_resolved},
        {"refused", G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, LoadFailure::refused},
        {"timed out", G_IO_ERROR, G_IO_ERROR_TIMED_OUT, LoadFailure::timed_out},
        {"bad certificate", G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, LoadFailure::tls},
        {"host unreachable", G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, LoadFailure::network},
        {"network unreachable", G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, LoadFailure::network},
        {"another I/O error", G_IO_ERROR, G_IO_ERROR_BROKEN_PIPE, LoadFailure::other},
        {"the engine's own network error", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, LoadFailure::other},
        // No failure of the network: refused by the policy, turned into a download, or
        // interrupted by another load.
        {"refused by the policy", WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE,
         std::nullopt},
        {"a download", WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_NETWORK, std::nullopt},
        {"cancelled by the engine", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, std::nullopt},
        {"cancelled I/O", G_IO_ERROR, G_IO_ERROR_CANCELLED, std::nullopt},
    };
    for (const auto& c : cases) {
        // g_autoptr frees the error at the end of each turn; the row's name merely fills its
        // message.
        g_autoptr(GError) error = g_error_new_literal(c.domain, c.code, c.name);
        EXPECT_EQ(load_failure_of(error), c.want) << c.name;
    }
    // A missing error still counts as a failure: other, not nullopt.
    EXPECT_EQ(load_failure_of(nullptr), LoadFailure::other);
}

}  // namespace
}  // namespace velmo::gtk
