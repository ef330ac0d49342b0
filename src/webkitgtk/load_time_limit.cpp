#include "webkitgtk/load_time_limit.hpp"

#include <memory>
#include <string>

#include "desktop/callback_guard.hpp"

namespace velmo::webkitgtk {
namespace {

constexpr const char* DATA_KEY = "velmo-load-time-limit";

struct LoadLimit {
    WebKitWebView* view;
    ShellEvents* events;
    std::string label;  // of the view, as ShellEvents names it
    guint timer = 0;

    void stop() {
        if (timer != 0) g_source_remove(timer);
        timer = 0;
    }
    ~LoadLimit() { stop(); }
};

gboolean on_no_answer(gpointer data) {
    auto* limit = static_cast<LoadLimit*>(data);
    limit->timer = 0;
    const char* uri = webkit_web_view_get_uri(limit->view);
    const std::string address = uri != nullptr ? uri : "";
    // The page about the failure replaces the load; without one the load just stops.
    const bool shown =
        !address.empty() &&
        desktop::guard_callback(
            [&] {
                return limit->events->page_load_failed(limit->label, address, LoadFailure::timed_out, std::nullopt);
            },
            false);
    if (!shown) webkit_web_view_stop_loading(limit->view);
    return G_SOURCE_REMOVE;
}

// A request sent (a load that starts, or a redirect to follow) waits for its answer; the
// first bytes of the document, or the end of the load, end the wait.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* limit = static_cast<LoadLimit*>(data);
    limit->stop();
    if (event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_REDIRECTED) {
        const auto seconds = static_cast<guint>(LOAD_ANSWER_LIMIT.count());
        limit->timer = g_timeout_add_seconds(seconds, on_no_answer, limit);
    }
}

void free_limit(gpointer data) { std::unique_ptr<LoadLimit> limit(static_cast<LoadLimit*>(data)); }

}  // namespace

void limit_load_time(WebKitWebView* view, std::string_view label, ShellEvents& events) {
    auto* limit = std::make_unique<LoadLimit>(LoadLimit{view, &events, std::string(label)}).release();
    g_object_set_data_full(G_OBJECT(view), DATA_KEY, limit, free_limit);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), limit);
}

}  // namespace velmo::webkitgtk
