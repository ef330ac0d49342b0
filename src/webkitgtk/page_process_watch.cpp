/*
 * Turns two signals of a web view, its process ending and its responsiveness changing, into calls
 * on ShellEvents. Each signal handler packs a Report and queues it on the main loop; deliver later
 * makes the call and free_report releases the memory. A Report holds the view weakly, so a waiting
 * one does not keep the view alive.
 */
#include "webkitgtk/page_process_watch.hpp"

#include <memory>
#include <optional>
#include <string>

#include "desktop/callback_guard.hpp"
#include "desktop/gobject_ptr.hpp"

namespace velmo::webkitgtk {
namespace {

struct WatchTarget {
    ShellEvents* events;
    std::string view;
};

// One report on its way to the event loop.
struct Report {
    GWeakRef view;
    ShellEvents* events;
    std::string label;
    // Set for an ended process; deliver then ignores responsive. Empty means the report is about
    // responsiveness.
    std::optional<PageProcessEnd> ended;
    bool responsive = true;
};

PageProcessEnd end_of(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED: return PageProcessEnd::crashed;
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return PageProcessEnd::out_of_memory;
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return PageProcessEnd::ended_by_client;
    }
    // A reason outside the three cases counts as a crash.
    return PageProcessEnd::crashed;
}

gboolean deliver(gpointer data) {
    auto* report = static_cast<Report*>(data);
    // The weak reference yields a strong one or null, so the view cannot go away while the
    // application handles the report.
    auto view = desktop::adopt(static_cast<WebKitWebView*>(g_weak_ref_get(&report->view)));
    if (!view) return G_SOURCE_REMOVE;
    desktop::guard_callback([&] {
        if (report->ended) {
            report->events->view_process_ended(report->label, *report->ended);
        } else {
            report->events->view_responsive(report->label, report->responsive);
        }
    });
    return G_SOURCE_REMOVE;
}

void free_report(gpointer data) {
    std::unique_ptr<Report> report(static_cast<Report*>(data));
    // GLib calls this once the source is removed, whether or not the view was still there; the
    // weak reference must be cleared before its memory goes.
    g_weak_ref_clear(&report->view);
}

// The application may load the view again at once, which the engine's signal is no place for.
void report_later(WebKitWebView* view, const WatchTarget& target, std::optional<PageProcessEnd> ended,
                  bool responsive) {
    auto report = std::make_unique<Report>();
    g_weak_ref_init(&report->view, view);
    report->events = target.events;
    report->label = target.view;
    report->ended = ended;
    report->responsive = responsive;
    g_idle_add_full(G_PRIORITY_DEFAULT, deliver, report.release(), free_report);
}

void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    report_later(view, *static_cast<WatchTarget*>(data), end_of(reason), true);
}

void on_responsive_changed(GObject* object, GParamSpec*, gpointer data) {
    auto* view = WEBKIT_WEB_VIEW(object);
    report_later(view, *static_cast<WatchTarget*>(data), std::nullopt,
                 webkit_web_view_get_is_web_process_responsive(view) != FALSE);
}

void free_target(gpointer data, GClosure*) { std::unique_ptr<WatchTarget> target(static_cast<WatchTarget*>(data)); }

}  // namespace

void watch_page_process(WebKitWebView* view, std::string_view label, ShellEvents& events) {
    // Each connection gets its own target, since free_target runs once per connection and a shared
    // one would be deleted twice.
    auto target = [&] { return std::make_unique<WatchTarget>(WatchTarget{&events, std::string(label)}).release(); };
    g_signal_connect_data(view, "web-process-terminated", G_CALLBACK(on_terminated), target(), free_target,
                          GConnectFlags{});
    g_signal_connect_data(view, "notify::is-web-process-responsive", G_CALLBACK(on_responsive_changed), target(),
                          free_target, GConnectFlags{});
}

}  // namespace velmo::webkitgtk
