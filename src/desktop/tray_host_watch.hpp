#pragma once

// Whether the desktop shows tray icons: a StatusNotifierWatcher is on the session bus and
// reports a registered host. Stock desktops without a tray run no host, or no watcher.

#include <gio/gio.h>

#include "desktop/gobject_ptr.hpp"

namespace velmo::desktop {

class TrayHostWatch {
public:
    // Event-loop thread; follows the watcher's signals for the life of the object.
    explicit TrayHostWatch(GDBusConnection* bus);
    ~TrayHostWatch();
    TrayHostWatch(const TrayHostWatch&) = delete;
    TrayHostWatch& operator=(const TrayHostWatch&) = delete;

    // False until the watcher has answered, and whenever there is none.
    bool present() const { return present_; }

private:
    void ask_watcher();
    static void on_watcher_appeared(GDBusConnection*, const char*, const char* owner, gpointer data);
    static void on_watcher_vanished(GDBusConnection*, const char*, gpointer data);
    static void on_watcher_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                                  GVariant* parameters, gpointer data);
    static void on_answer(GObject* source, GAsyncResult* result, gpointer data);

    GObjectPtr<GDBusConnection> bus_;
    // Cancelled when the object goes, so that late answers find nothing to write to.
    GObjectPtr<GCancellable> pending_;
    guint watch_id_ = 0;
    guint subscription_id_ = 0;
    bool watcher_present_ = false;
    bool present_ = false;
};

}  // namespace velmo::desktop
