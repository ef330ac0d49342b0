#include "desktop/network_watch.hpp"

#include "desktop/callback_guard.hpp"

namespace velmo::desktop {
namespace {

constexpr const char* LOGIN_MANAGER = "org.freedesktop.login1";
constexpr const char* LOGIN_MANAGER_PATH = "/org/freedesktop/login1";
constexpr const char* LOGIN_MANAGER_INTERFACE = "org.freedesktop.login1.Manager";
constexpr const char* PREPARE_FOR_SLEEP = "PrepareForSleep";

}  // namespace

NetworkWatch::NetworkWatch(std::function<void()> back)
    : back_(std::move(back)),
      monitor_(g_network_monitor_get_default()),
      available_(g_network_monitor_get_network_available(monitor_)),
      connectivity_(g_network_monitor_get_connectivity(monitor_)) {
    changed_handler_ = g_signal_connect(monitor_, "network-changed", G_CALLBACK(on_network_changed), this);
    // A session without a system bus (a container, a test) only misses the wake-ups. Work
    // waiting for the bus never runs once it is gone, so this outlives the wait.
    system_bus_.with([this](GDBusConnection* bus) {
        if (bus == nullptr) return;
        sleep_subscription_ = g_dbus_connection_signal_subscribe(
            bus, LOGIN_MANAGER, LOGIN_MANAGER_INTERFACE, PREPARE_FOR_SLEEP, LOGIN_MANAGER_PATH, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, on_prepare_for_sleep, this, nullptr);
    });
}

NetworkWatch::~NetworkWatch() {
    if (changed_handler_ != 0) g_signal_handler_disconnect(monitor_, changed_handler_);
    if (sleep_subscription_ != 0) g_dbus_connection_signal_unsubscribe(system_bus_.now(), sleep_subscription_);
}

// The monitor also tells of changes that leave the network as it was (a route added);
// only a network that was missing, or not fully connected, and now is counts.
void NetworkWatch::on_network_changed(GNetworkMonitor* monitor, gboolean available, gpointer data) {
    auto* self = static_cast<NetworkWatch*>(data);
    const auto connectivity = g_network_monitor_get_connectivity(monitor);
    const bool back = available && (!self->available_ || (connectivity == G_NETWORK_CONNECTIVITY_FULL &&
                                                          self->connectivity_ != G_NETWORK_CONNECTIVITY_FULL));
    self->available_ = available;
    self->connectivity_ = connectivity;
    if (back) guard_callback([&] { self->back_(); });
}

void NetworkWatch::on_prepare_for_sleep(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                        GVariant* parameters, gpointer data) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean going_to_sleep = TRUE;
    g_variant_get(parameters, "(b)", &going_to_sleep);
    if (going_to_sleep) return;
    auto* self = static_cast<NetworkWatch*>(data);
    guard_callback([&] { self->back_(); });
}

}  // namespace velmo::desktop
