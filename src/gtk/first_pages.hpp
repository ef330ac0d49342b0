#pragma once

// The order of the first second. Every web process starts with a sandbox, a D-Bus proxy and
// the engine's own start-up; two of them starting at once on a machine with few cores make
// both slow. So, until the windows created to be seen have drawn their pages:
// - a window created hidden holds its page's load (showing or navigating it ends the hold
//   for it; meanwhile its address reads as the held one);
// - work nobody waits for (the spelling dictionaries) waits too.
// Both go ahead once those pages are on screen, or at the latest LOAD_HOLD after the first
// thing began to wait. Separately, a window created with appears_with_page maps once its
// page has loaded (at the latest APPEAR_WAIT after its creation), so that its first frame
// is its page.
// Event-loop thread only.

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <webkit2/webkit2.h>

namespace velmo::gtk {

constexpr std::chrono::milliseconds LOAD_HOLD{2000};
constexpr std::chrono::milliseconds APPEAR_WAIT{1000};

class FirstPages {
public:
    struct Actions {
        std::function<void(const std::string& label, const std::string& url)> load;
        std::function<void(const std::string& label)> appear;
    };

    explicit FirstPages(Actions actions);
    ~FirstPages();
    FirstPages(const FirstPages&) = delete;
    FirstPages& operator=(const FirstPages&) = delete;

    // A window created to be seen, whose page has just started loading. With
    // appear_with_page the window is left unmapped: `appear` maps it later.
    void watch_shown(const std::string& label, WebKitWebView* view, bool appear_with_page);
    // A window created hidden: true when its load is held (`load` runs it later), false when
    // the caller loads it now.
    bool hold_load(const std::string& label, const std::string& url);
    // Ends the hold of one window: the address it was to load, if it was held.
    std::optional<std::string> release(std::string_view label);
    // The address a held window is to load.
    std::optional<std::string> held_url(std::string_view label) const;
    // Runs the work once the first pages are on screen (at once if they are).
    void after_first_pages(std::function<void()> work);
    // The window is gone.
    void forget(std::string_view label);

private:
    struct Watch;
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
    static gboolean on_draw(GtkWidget* widget, cairo_t* cairo, gpointer data);
    static gboolean on_appear_wait(gpointer data);
    void page_on_screen(const std::string& label);
    void cancel_appear_timer(std::string_view label);
    void check_soon();
    void wait_at_most_the_hold();
    void go_ahead();
    void remove_sources();

    Actions actions_;
    bool done_ = false;
    std::vector<std::string> awaited_;                           // shown windows whose page is not on screen yet
    std::map<std::string, std::string, std::less<>> held_;       // label -> address to load
    std::vector<std::function<void()>> waiting_work_;
    std::map<std::string, guint, std::less<>> appear_timers_;   // label -> source
    guint check_source_ = 0;
    guint hold_timer_ = 0;
};

}  // namespace velmo::gtk
