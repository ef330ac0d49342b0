/*
 * Spots loads that the engine replaced with an empty page and reports them as failed. The
 * load-changed handler notes the address when a load starts and compares it with what is shown at
 * commit. Both steps share one Requested record per view.
 */
#include "webkitgtk/blocked_load.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "desktop/callback_guard.hpp"

namespace velmo::webkitgtk {
namespace {

constexpr const char* DATA_KEY = "velmo-blocked-load";
constexpr std::string_view EMPTY_PAGE = "about:blank";

struct Requested {
    ShellEvents* events;
    std::string label;  // of the view, as ShellEvents names it
    std::string address;  // what the load in progress was asked to show
};

// An explicit port is what the engine's port rules refuse; anything else is named plainly.
LoadFailure reason_for(const std::string& address) {
    const std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr),
                                                          g_uri_unref);
    if (!uri) return LoadFailure::other;
    return g_uri_get_port(uri.get()) != -1 ? LoadFailure::restricted_port : LoadFailure::other;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* requested = static_cast<Requested*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    const std::string shown = uri != nullptr ? uri : "";
    if (event == WEBKIT_LOAD_STARTED) {
        requested->address = shown;
        return;
    }
    if (event != WEBKIT_LOAD_COMMITTED) return;
    // Taking the address out clears it, so one start can lead to at most one report.
    const std::string address = std::exchange(requested->address, std::string());
    // A page that was itself asked for as about:blank, with or without a suffix such as "#top", is
    // no failure.
    if (shown != EMPTY_PAGE || address.empty() || address.rfind(EMPTY_PAGE, 0) == 0) return;
    desktop::guard_callback(
        [&] {
            return requested->events->page_load_failed(requested->label, address, reason_for(address), std::nullopt);
        },
        false);
}

void free_requested(gpointer data) { std::unique_ptr<Requested> owned(static_cast<Requested*>(data)); }

}  // namespace

void report_blocked_loads(WebKitWebView* view, std::string_view label, ShellEvents& events) {
    auto* requested = std::make_unique<Requested>(Requested{&events, std::string(label), {}}).release();
    // The view owns the record and frees it through free_requested; the handler only borrows the
    // pointer, so the record must stay under this key while the handler is connected.
    g_object_set_data_full(G_OBJECT(view), DATA_KEY, requested, free_requested);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), requested);
}

}  // namespace velmo::webkitgtk
