/*
 * Turns an unread count into D-Bus properties and broadcasts them, with the application's URI, as
 * a single signal. Nothing is kept between calls, so each update carries the whole badge state.
 */
#include "desktop/launcher_entry.hpp"

namespace velmo::desktop {
namespace {

constexpr std::string_view APP_URI_SCHEME = "application://";
constexpr const char* LAUNCHER_ENTRY_PATH = "/chat/velmo/client/LauncherEntry";
constexpr const char* LAUNCHER_ENTRY_INTERFACE = "com.canonical.Unity.LauncherEntry";

}  // namespace

std::string launcher_app_uri(std::string_view desktop_file_id) {
    return std::string(APP_URI_SCHEME).append(desktop_file_id);
}

GVariant* launcher_properties(std::optional<std::uint32_t> count) {
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    // No count and a count of zero come out the same: count 0, count-visible false. A count of 5
    // gives 5 and true.
    g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count.value_or(0)));
    g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(count.value_or(0) != 0));
    return g_variant_builder_end(&properties);
}

Result<void> send_launcher_update(GDBusConnection* bus, std::string_view app_uri, std::optional<std::uint32_t> count) {
    g_autoptr(GError) error = nullptr;
    const std::string uri(app_uri);
    // The null destination makes this a broadcast. The "@" takes the finished dictionary as it is,
    // and its floating reference is consumed.
    if (!g_dbus_connection_emit_signal(bus, nullptr, LAUNCHER_ENTRY_PATH, LAUNCHER_ENTRY_INTERFACE, "Update",
                                       g_variant_new("(s@a{sv})", uri.c_str(), launcher_properties(count)), &error))
        return fail(error->message);
    return {};
}

}  // namespace velmo::desktop
