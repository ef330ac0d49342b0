/*
 * Keeps one flag up to date: whether a tray watcher is on the bus and says that a host is
 * registered. The watcher's appearance and its signals both lead to ask_watcher, whose
 * asynchronous reply sets the flag in on_answer; the watcher's disappearance clears it directly.
 * The callbacks receive a bare pointer to the object, so the destructor has to cut off all of
 * them.
 */
#include "desktop/tray_host_watch.hpp"

#include "desktop/callback_guard.hpp"

namespace velmo::desktop {
namespace {

constexpr const char* WATCHER_NAME = "org.kde.StatusNotifierWatcher";
constexpr const char* WATCHER_PATH = "/StatusNotifierWatcher";
constexpr const char* WATCHER_INTERFACE = "org.kde.StatusNotifierWatcher";
constexpr const char* HOST_PROPERTY = "IsStatusNotifierHostRegistered";
constexpr int ANSWER_TIMEOUT_MS = 5000;

}  // namespace

TrayHostWatch::TrayHostWatch(GDBusConnection* bus) : bus_(retain(bus)), pending_(adopt(g_cancellable_new())) {
    // Hosts coming and going show as the watcher's signals; some watchers report the
    // property's change instead. Either way the property is read again.
    subscription_id_ = g_dbus_connection_signal_subscribe(bus_.get(), WATCHER_NAME, nullptr, nullptr, WATCHER_PATH,
                                                          nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_watcher_signal, this,
                                                          nullptr);
    watch_id_ = g_bus_watch_name_on_connection(bus_.get(), WATCHER_NAME, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                               on_watcher_appeared, on_watcher_vanished, this, nullptr);
}

TrayHostWatch::~TrayHostWatch() {
    // A cancelled call still delivers its callback later, with a cancelled error; on_answer relies
    // on that error to leave the destroyed object alone.
    g_cancellable_cancel(pending_.get());
    if (watch_id_ != 0) g_bus_unwatch_name(watch_id_);
    if (subscription_id_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_id_);
}

// Reads the property without blocking; the result arrives in on_answer. The no-auto-start flag
// keeps the question from launching a watcher that is not running.
void TrayHostWatch::ask_watcher() {
    g_dbus_connection_call(bus_.get(), WATCHER_NAME, WATCHER_PATH, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", WATCHER_INTERFACE, HOST_PROPERTY), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, ANSWER_TIMEOUT_MS, pending_.get(), on_answer, this);
}

void TrayHostWatch::on_watcher_appeared(GDBusConnection*, const char*, const char*, gpointer data) {
    auto* self = static_cast<TrayHostWatch*>(data);
    guard_callback([&] {
        self->watcher_present_ = true;
        self->ask_watcher();
    });
}

void TrayHostWatch::on_watcher_vanished(GDBusConnection*, const char*, gpointer data) {
    auto* self = static_cast<TrayHostWatch*>(data);
    self->watcher_present_ = false;
    // Cleared here because no reply will come from a watcher that has left.
    self->present_ = false;
}

void TrayHostWatch::on_watcher_signal(GDBusConnection*, const char*, const char*, const char*, const char*,
                                      GVariant*, gpointer data) {
    auto* self = static_cast<TrayHostWatch*>(data);
    guard_callback([&] {
        // The signal's name and contents are not examined: whatever the watcher emits on its path
        // is a reason to read the property afresh.
        if (self->watcher_present_) self->ask_watcher();
    });
}

// A watcher that cannot say counts as none: a window hidden with no host to bring it
// back would be lost, while one that closes can be started again.
void TrayHostWatch::on_answer(GObject* source, GAsyncResult* result, gpointer data) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // This test must stay ahead of any use of data, which points to a destroyed object when the
    // call was cancelled.
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;  // the watch is gone
    auto* self = static_cast<TrayHostWatch*>(data);
    bool registered = false;
    if (reply != nullptr) {
        g_autoptr(GVariant) value = nullptr;
        g_variant_get(reply, "(v)", &value);
        // The reply wraps the value in a variant, so its type is checked before it is read as a
        // boolean. An error, a timeout or another type leaves registered false.
        registered = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    }
    // The watcher may have vanished while its answer was under way; a late yes must not set the
    // flag again.
    self->present_ = self->watcher_present_ && registered;
}

}  // namespace velmo::desktop
