/*
 * Keeps GTK's dark-theme property in step with the desktop portal's color-scheme setting. The
 * constructor notes GTK's own preference, subscribes to changes and then sends an asynchronous
 * read. The read's reply and the change signal both end in apply, which unpacks the value and
 * writes the property. Both callbacks carry a bare pointer to the object, so the destructor
 * cancels the pending read and drops the subscription.
 */
#include "webkitgtk/colour_scheme.hpp"

#include <gtk/gtk.h>

#include "desktop/callback_guard.hpp"

namespace velmo::webkitgtk {
namespace {

constexpr const char* PORTAL_NAME = "org.freedesktop.portal.Desktop";
constexpr const char* PORTAL_PATH = "/org/freedesktop/portal/desktop";
constexpr const char* SETTINGS_INTERFACE = "org.freedesktop.portal.Settings";
constexpr const char* APPEARANCE = "org.freedesktop.appearance";
constexpr const char* COLOR_SCHEME = "color-scheme";
constexpr const char* PREFER_DARK = "gtk-application-prefer-dark-theme";
constexpr int CALL_TIME_LIMIT_MS = 5000;

// The portal's values: 0 no preference, 1 prefer dark, 2 prefer light.
constexpr guint32 DARK = 1;
constexpr guint32 LIGHT = 2;

// Read wraps the value in one more variant than ReadOne.
GVariant* unwrapped(GVariant* value) {
    // A ReadOne reply arrives here as a plain uint32 and skips the loop, while a Read reply is a
    // variant holding the uint32 and takes one turn. The inner value has a reference of its own,
    // so the container can be released first.
    while (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(value);
        g_variant_unref(value);
        value = inner;
    }
    return value;
}

}  // namespace

ColourScheme::ColourScheme(GDBusConnection* bus)
    : bus_(desktop::retain(bus)), cancellable_(desktop::adopt(g_cancellable_new())) {
    // Must come before any apply, which overwrites this same property; the value noted here is
    // what "no preference" returns to.
    g_object_get(gtk_settings_get_default(), PREFER_DARK, &gtk_prefers_dark_, nullptr);
    if (!bus_) return;
    // Subscribing before reading means that a change made while the read is under way is still
    // reported. The APPEARANCE argument filters on the signal's first argument, the namespace, so
    // on_changed has only the key left to check.
    subscription_ = g_dbus_connection_signal_subscribe(bus_.get(), PORTAL_NAME, SETTINGS_INTERFACE, "SettingChanged",
                                                       PORTAL_PATH, APPEARANCE, G_DBUS_SIGNAL_FLAGS_NONE, on_changed,
                                                       this, nullptr);
    read("ReadOne");
}

ColourScheme::~ColourScheme() {
    // A cancelled call still runs on_read later, with a cancelled error, and on_read returns on it
    // before touching the object.
    g_cancellable_cancel(cancellable_.get());
    if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

void ColourScheme::read(const char* method) {
    // Lets on_read fall back once only: a failing Read finds this false and is not sent again.
    read_one_ = g_str_equal(method, "ReadOne") != FALSE;
    g_dbus_connection_call(bus_.get(), PORTAL_NAME, PORTAL_PATH, SETTINGS_INTERFACE, method,
                           g_variant_new("(ss)", APPEARANCE, COLOR_SCHEME), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, CALL_TIME_LIMIT_MS, cancellable_.get(), on_read, this);
}

void ColourScheme::on_read(GObject* source, GAsyncResult* result, gpointer data) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // Cancelled: the object is gone.
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    auto* self = static_cast<ColourScheme*>(data);
    desktop::guard_callback([&] {
        if (reply != nullptr) {
            GVariant* value = nullptr;
            // Gives a new reference, which apply releases.
            g_variant_get(reply, "(v)", &value);
            self->apply(value);
        } else if (self->read_one_ && g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)) {
            self->read("Read");
        }
        // No portal, or no such setting: GTK's own preference stays.
    });
}

void ColourScheme::on_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                              GVariant* parameters, gpointer data) {
    auto* self = static_cast<ColourScheme*>(data);
    desktop::guard_callback([&] {
        const char* name_space = nullptr;
        const char* key = nullptr;
        GVariant* value = nullptr;
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
        g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
        if (g_str_equal(key, COLOR_SCHEME) != FALSE) {
            self->apply(value);
        } else {
            g_variant_unref(value);
        }
    });
}

// Takes the value's reference.
void ColourScheme::apply(GVariant* value) {
    value = unwrapped(value);
    if (value == nullptr) return;
    g_autoptr(GVariant) owned = value;
    // g_variant_get_uint32 needs exactly this type, so a value of another type changes nothing.
    if (!g_variant_is_of_type(owned, G_VARIANT_TYPE_UINT32)) return;
    const guint32 scheme = g_variant_get_uint32(owned);
    // 1 gives TRUE and 2 gives FALSE; 0, or a number not known here such as 7, gives the
    // preference noted at construction.
    const gboolean dark = scheme == DARK ? TRUE : scheme == LIGHT ? FALSE : gtk_prefers_dark_;
    g_object_set(gtk_settings_get_default(), PREFER_DARK, dark, nullptr);
}

}  // namespace velmo::webkitgtk
