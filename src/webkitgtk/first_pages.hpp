#pragma once

// A window created with appears_with_page maps once its page has loaded (at the latest
// APPEAR_WAIT after its creation), so that its first frame is its page.
// Event-loop thread only.

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

namespace velmo::webkitgtk {

constexpr std::chrono::milliseconds APPEAR_WAIT{1000};

class FirstPages {
public:
    explicit FirstPages(std::function<void(const std::string& label)> appear);
    ~FirstPages();
    FirstPages(const FirstPages&) = delete;
    FirstPages& operator=(const FirstPages&) = delete;

    // A window left unmapped, whose page has just started loading: `appear` maps it later.
    void watch(const std::string& label, WebKitWebView* view);
    // The window is gone.
    void forget(std::string_view label);

private:
    struct Watch;
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
    static gboolean on_appear_wait(gpointer data);

    std::function<void(const std::string& label)> appear_;
    std::map<std::string, guint, std::less<>> appear_timers_;  // label -> source
};

}  // namespace velmo::webkitgtk
