/*
 * Keeps page loads and jobs back until the pages of the shown windows have been drawn. watch_shown
 * lists a window in awaited_ and hangs a Watch on its view; the finished load marks the Watch, and
 * the next frame drawn while mapped takes the label off the list. When the idle check from
 * check_soon finds the list empty, or the hold timer runs out first, go_ahead sets done_ and
 * empties held_ and waiting_work_. From then on hold_load refuses and after_first_pages runs its
 * work at once.
 */
#include "gtk/first_pages.hpp"

#include <algorithm>
#include <memory>

#include "gtk/callback_guard.hpp"

namespace velmo::gtk {
namespace {

constexpr const char* WATCH_KEY = "velmo-first-page";

guint milliseconds(std::chrono::milliseconds duration) { return static_cast<guint>(duration.count()); }

// Zero stands for no source, so a callback that is ending its own source zeroes the field first
// and nothing removes that id again.
void remove_source(guint& source) {
    if (source != 0) g_source_remove(source);
    source = 0;
}

}  // namespace

// Attached to a shown window's view until its page is on screen.
struct FirstPages::Watch {
    // Not owned: the signal handlers go through this pointer, so the owner must outlive the views'
    // signals.
    FirstPages* owner;
    std::string label;
    bool appear_with_page;
    bool loaded = false;
};

struct AppearTimer {
    FirstPages* owner;
    std::string label;
};

FirstPages::FirstPages(Actions actions) : actions_(std::move(actions)) {}

FirstPages::~FirstPages() { remove_sources(); }

void FirstPages::remove_sources() {
    remove_source(check_source_);
    remove_source(hold_timer_);
    for (auto& [label, source] : appear_timers_) g_source_remove(source);
    appear_timers_.clear();
}

void FirstPages::watch_shown(const std::string& label, WebKitWebView* view, bool appear_with_page) {
    // The handlers get the bare pointer. From g_object_set_data_full on the view owns the Watch
    // and frees it when it goes, unless on_draw has done so before.
    auto watch = std::make_unique<Watch>(Watch{this, label, appear_with_page});
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), watch.get());
    g_signal_connect_after(view, "draw", G_CALLBACK(on_draw), watch.get());
    g_object_set_data_full(G_OBJECT(view), WATCH_KEY, watch.release(),
                           [](gpointer data) { std::unique_ptr<Watch> owned(static_cast<Watch*>(data)); });
    if (!done_) awaited_.push_back(label);
    // An unmapped view draws no frame, so a page that never finishes loading would keep its window
    // unseen without this timer.
    if (appear_with_page) {
        auto timer = std::make_unique<AppearTimer>(AppearTimer{this, label});
        appear_timers_[label] = g_timeout_add_full(
            G_PRIORITY_DEFAULT, milliseconds(APPEAR_WAIT), on_appear_wait, timer.release(),
            [](gpointer data) { std::unique_ptr<AppearTimer> owned(static_cast<AppearTimer*>(data)); });
    }
}

bool FirstPages::hold_load(const std::string& label, const std::string& url) {
    if (done_) return false;
    held_[label] = url;
    wait_at_most_the_hold();
    // The windows created to be seen in the same turn of the loop are watched by then.
    check_soon();
    return true;
}

void FirstPages::wait_at_most_the_hold() {
    // Later calls do not extend the wait: loads held at 0 and 1500 ms both go ahead by 2000 ms.
    if (hold_timer_ != 0) return;
    hold_timer_ = g_timeout_add(milliseconds(LOAD_HOLD), [](gpointer data) {
        auto* self = static_cast<FirstPages*>(data);
        self->hold_timer_ = 0;
        guard_callback([&] { self->go_ahead(); });
        return G_SOURCE_REMOVE;
    }, this);
}

std::optional<std::string> FirstPages::release(std::string_view label) {
    const auto it = held_.find(label);
    if (it == held_.end()) return std::nullopt;
    std::string url = std::move(it->second);
    // Taken out of the map, so go_ahead does not load the address a second time.
    held_.erase(it);
    return url;
}

std::optional<std::string> FirstPages::held_url(std::string_view label) const {
    const auto it = held_.find(label);
    if (it == held_.end()) return std::nullopt;
    return it->second;
}

void FirstPages::after_first_pages(std::function<void()> work) {
    if (done_) {
        work();
        return;
    }
    waiting_work_.push_back(std::move(work));
    wait_at_most_the_hold();
    check_soon();
}

void FirstPages::forget(std::string_view label) {
    held_.erase(std::string(label));
    cancel_appear_timer(label);
    // A window closed before its page was drawn must not keep the others waiting until the timer.
    page_on_screen(std::string(label));
}

void FirstPages::cancel_appear_timer(std::string_view label) {
    if (const auto it = appear_timers_.find(label); it != appear_timers_.end()) {
        g_source_remove(it->second);
        appear_timers_.erase(it);
    }
}

void FirstPages::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    // A page that failed to load finishes too, with the engine's error page or nothing.
    if (event != WEBKIT_LOAD_FINISHED || watch->loaded) return;
    watch->loaded = true;
    guard_callback([&] {
        FirstPages* self = watch->owner;
        if (!watch->appear_with_page) return;
        // If the timer has already fired, at 1000 ms with the page finishing at 1500, appear runs
        // twice for this label and must bear it.
        self->cancel_appear_timer(watch->label);
        self->actions_.appear(watch->label);
    });
    // The page is on screen with the next frame the view draws.
    gtk_widget_queue_draw(GTK_WIDGET(view));
}

gboolean FirstPages::on_draw(GtkWidget* widget, cairo_t*, gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    if (!watch->loaded || !gtk_widget_get_mapped(widget)) return FALSE;
    FirstPages* self = watch->owner;
    // Copied because the Watch that holds the label is freed below.
    const std::string label = watch->label;
    // Frees the watch.
    g_signal_handlers_disconnect_by_data(widget, data);
    g_object_set_data(G_OBJECT(widget), WATCH_KEY, nullptr);
    guard_callback([&] { self->page_on_screen(label); });
    return FALSE;
}

gboolean FirstPages::on_appear_wait(gpointer data) {
    auto* timer = static_cast<AppearTimer*>(data);
    FirstPages* self = timer->owner;
    const std::string label = timer->label;
    self->appear_timers_.erase(label);  // the source ends with this call
    guard_callback([&] { self->actions_.appear(label); });
    return G_SOURCE_REMOVE;
}

void FirstPages::page_on_screen(const std::string& label) {
    const auto it = std::find(awaited_.begin(), awaited_.end(), label);
    if (it == awaited_.end()) return;
    awaited_.erase(it);
    check_soon();
}

// Checks once the current event has been handled: set-up creates its windows in one turn
// of the loop, and a frame being drawn finishes before anything new starts.
void FirstPages::check_soon() {
    if (done_ || check_source_ != 0) return;
    check_source_ = g_idle_add([](gpointer data) {
        auto* self = static_cast<FirstPages*>(data);
        self->check_source_ = 0;
        guard_callback([&] {
            // With a page still awaited the check just ends; page_on_screen asks for the next one.
            if (self->awaited_.empty()) self->go_ahead();
        });
        return G_SOURCE_REMOVE;
    }, this);
}

void FirstPages::go_ahead() {
    if (done_) return;
    // Set first, so that a load or job calling back into hold_load or after_first_pages is not
    // queued again.
    done_ = true;
    awaited_.clear();
    remove_source(check_source_);
    remove_source(hold_timer_);
    // Moved out before the loop, so that an action calling release or forget cannot change the map
    // being walked.
    auto held = std::move(held_);
    held_.clear();
    for (const auto& [label, url] : held) actions_.load(label, url);
    auto work = std::move(waiting_work_);
    waiting_work_.clear();
    for (auto& job : work) job();
}

}  // namespace velmo::gtk
