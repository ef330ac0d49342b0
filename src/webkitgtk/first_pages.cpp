#include "webkitgtk/first_pages.hpp"

#include <memory>

#include "desktop/callback_guard.hpp"

namespace velmo::webkitgtk {
namespace {

constexpr const char* WATCH_KEY = "velmo-first-page";

}  // namespace

// Attached to the view until its page has loaded, and to its timer.
struct FirstPages::Watch {
    FirstPages* owner;
    std::string label;
};

FirstPages::FirstPages(std::function<void(const std::string& label)> appear) : appear_(std::move(appear)) {}

FirstPages::~FirstPages() {
    for (auto& [label, source] : appear_timers_) g_source_remove(source);
}

void FirstPages::watch(const std::string& label, WebKitWebView* view) {
    auto on_view = std::make_unique<Watch>(Watch{this, label});
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), on_view.get());
    g_object_set_data_full(G_OBJECT(view), WATCH_KEY, on_view.release(),
                           [](gpointer data) { std::unique_ptr<Watch> owned(static_cast<Watch*>(data)); });
    auto on_timer = std::make_unique<Watch>(Watch{this, label});
    appear_timers_[label] = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(APPEAR_WAIT.count()), on_appear_wait, on_timer.release(),
        [](gpointer data) { std::unique_ptr<Watch> owned(static_cast<Watch*>(data)); });
}

void FirstPages::forget(std::string_view label) {
    if (const auto it = appear_timers_.find(label); it != appear_timers_.end()) {
        g_source_remove(it->second);
        appear_timers_.erase(it);
    }
}

void FirstPages::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    // A page that failed to load finishes too, with the engine's error page or nothing.
    if (event != WEBKIT_LOAD_FINISHED) return;
    auto* watch = static_cast<Watch*>(data);
    FirstPages* self = watch->owner;
    const std::string label = watch->label;
    // Frees the watch.
    g_signal_handlers_disconnect_by_data(view, data);
    g_object_set_data(G_OBJECT(view), WATCH_KEY, nullptr);
    // Once: whichever of the load and the timer comes first maps the window.
    if (!self->appear_timers_.contains(label)) return;
    self->forget(label);
    desktop::guard_callback([&] { self->appear_(label); });
}

gboolean FirstPages::on_appear_wait(gpointer data) {
    auto* timer = static_cast<Watch*>(data);
    FirstPages* self = timer->owner;
    const std::string label = timer->label;
    self->appear_timers_.erase(label);  // the source ends with this call
    desktop::guard_callback([&] { self->appear_(label); });
    return G_SOURCE_REMOVE;
}

}  // namespace velmo::webkitgtk
