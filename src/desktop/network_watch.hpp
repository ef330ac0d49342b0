#pragma once

// Tells when a failed connection is worth trying again: the network monitor reports the
// network available again, or the login manager reports a wake-up from sleep.

#include <functional>

#include <gio/gio.h>

#include "desktop/session_bus.hpp"

namespace velmo::desktop {

class NetworkWatch {
public:
    // back runs on the event-loop thread.
    explicit NetworkWatch(std::function<void()> back);
    ~NetworkWatch();
    NetworkWatch(const NetworkWatch&) = delete;
    NetworkWatch& operator=(const NetworkWatch&) = delete;

private:
    static void on_network_changed(GNetworkMonitor* monitor, gboolean available, gpointer data);
    static void on_prepare_for_sleep(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                     GVariant* parameters, gpointer data);

    std::function<void()> back_;
    GNetworkMonitor* monitor_;  // the process-wide default; not ours to free
    gulong changed_handler_ = 0;
    bool available_;
    GNetworkConnectivity connectivity_;
    SharedBus system_bus_{G_BUS_TYPE_SYSTEM};  // its own: only the wake-ups need it
    guint sleep_subscription_ = 0;
};

}  // namespace velmo::desktop
