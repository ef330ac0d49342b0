/*
 * Requests a bus connection asynchronously and shares the outcome through one state object. Work
 * arriving before the answer is queued, and on_bus stores the answer and then drains the queue. No
 * lock guards the state, so its users must stay on the event-loop thread.
 */
#include "desktop/session_bus.hpp"

#include <utility>
#include <vector>

#include "desktop/callback_guard.hpp"
#include "desktop/gobject_ptr.hpp"

namespace velmo::desktop {

struct SharedBus::State {
    GObjectPtr<GCancellable> pending = adopt(g_cancellable_new());
    GObjectPtr<GDBusConnection> bus;
    // Kept apart from bus because a null connection is also a final answer.
    bool answered = false;
    std::vector<std::function<void(GDBusConnection*)>> waiting;
};

SharedBus::SharedBus(GBusType type) : state_(std::make_shared<State>()) {
    // The pending call holds only a weak reference: an answer after this object is gone
    // finds nothing to give the connection to.
    g_bus_get(type, state_->pending.get(), on_bus, std::make_unique<std::weak_ptr<State>>(state_).release());
}

SharedBus::~SharedBus() { g_cancellable_cancel(state_->pending.get()); }

void SharedBus::with(std::function<void(GDBusConnection*)> work) {
    if (state_->answered) {
        work(state_->bus.get());
        return;
    }
    state_->waiting.push_back(std::move(work));
}

GDBusConnection* SharedBus::now() const { return state_->bus.get(); }

bool SharedBus::answered() const { return state_->answered; }

void SharedBus::on_bus(GObject*, GAsyncResult* result, gpointer data) {
    // Taken back before any return, so the weak pointer is freed even when the state is gone.
    std::unique_ptr<std::weak_ptr<State>> weak(static_cast<std::weak_ptr<State>*>(data));
    auto bus = adopt(g_bus_get_finish(result, nullptr));
    auto state = weak->lock();
    if (!state) return;
    state->bus = std::move(bus);
    state->answered = true;
    // Work that calls with again runs at once, as answered is already set.
    auto waiting = std::move(state->waiting);
    for (auto& work : waiting) guard_callback([&] { work(state->bus.get()); });
}

}  // namespace velmo::desktop
