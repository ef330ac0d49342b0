#pragma once

// One D-Bus connection of a kind for every desktop service, obtained without blocking the
// event loop: work that needs it before it arrives waits in order, and where there is no
// such bus it is told so (a null connection) and does without.

#include <functional>
#include <memory>

#include <gio/gio.h>

namespace velmo::desktop {

class SharedBus {
public:
    // Event-loop thread, once the loop runs; the connection is asked for at once.
    explicit SharedBus(GBusType type);
    ~SharedBus();
    SharedBus(const SharedBus&) = delete;
    SharedBus& operator=(const SharedBus&) = delete;

    // Runs the work on the event-loop thread with the connection, null where there is none:
    // at once when the answer is in, otherwise when it comes. Work waiting when this object
    // goes never runs.
    void with(std::function<void(GDBusConnection*)> work);
    // The connection, or null while it has not arrived or where there is none.
    GDBusConnection* now() const;
    // Whether the bus has answered, with a connection or without.
    bool answered() const;

private:
    struct State;
    static void on_bus(GObject*, GAsyncResult* result, gpointer data);
    std::shared_ptr<State> state_;
};

// The session bus the tray, the launcher badge, the file manager and the restart share.
class SessionBus : public SharedBus {
public:
    SessionBus() : SharedBus(G_BUS_TYPE_SESSION) {}
};

}  // namespace velmo::desktop
