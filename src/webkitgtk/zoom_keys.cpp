#include "webkitgtk/zoom_keys.hpp"

#include "webkitgtk/shown_view.hpp"

#include <memory>
#include <optional>
#include <string>

#include "desktop/callback_guard.hpp"
#include "desktop/gobject_ptr.hpp"

namespace velmo::webkitgtk {
namespace {

constexpr guint CONTROL = GDK_CONTROL_MASK;
constexpr guint SHIFT = GDK_SHIFT_MASK;

guint modifiers_of(guint state) { return state & static_cast<guint>(gtk_accelerator_get_default_mod_mask()); }

struct ZoomTarget {
    ZoomTarget(ShellEvents& events, WebKitWebView* view, std::string_view label) : events(&events), label(label) {
        g_weak_ref_init(&this->view, view);
    }
    ~ZoomTarget() { g_weak_ref_clear(&view); }
    ZoomTarget(const ZoomTarget&) = delete;
    ZoomTarget& operator=(const ZoomTarget&) = delete;

    ShellEvents* events;
    // The window's keys outlive a view removed from it.
    GWeakRef view;
    std::string label;
    double scrolled = 0;  // smooth scrolling not yet worth a step
};

std::optional<ZoomRequest> key_request(const GdkEventKey* key) {
    // Shift stays allowed: plus is a shifted key on many layouts.
    if ((modifiers_of(key->state) & ~SHIFT) != CONTROL) return std::nullopt;
    switch (key->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
        return ZoomRequest::in;
    case GDK_KEY_minus:
    case GDK_KEY_underscore:
    case GDK_KEY_KP_Subtract:
        return ZoomRequest::out;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
        return ZoomRequest::reset;
    default:
        return std::nullopt;
    }
}

// A touchpad scrolls in many small deltas; one wheel notch is a delta of 1.
std::optional<ZoomRequest> smooth_request(double& scrolled, double delta) {
    scrolled += delta;
    if (scrolled > -1 && scrolled < 1) return std::nullopt;
    const auto request = scrolled < 0 ? ZoomRequest::in : ZoomRequest::out;
    scrolled = 0;
    return request;
}

std::optional<ZoomRequest> scroll_request(const GdkEventScroll* scroll, double& scrolled) {
    if (modifiers_of(scroll->state) != CONTROL) return std::nullopt;
    switch (scroll->direction) {
    case GDK_SCROLL_UP:
        return ZoomRequest::in;
    case GDK_SCROLL_DOWN:
        return ZoomRequest::out;
    case GDK_SCROLL_SMOOTH:
        return smooth_request(scrolled, scroll->delta_y);
    default:
        return std::nullopt;
    }
}

gboolean apply(ZoomTarget* target, WebKitWebView* view, std::optional<ZoomRequest> request) {
    if (!request) return FALSE;
    const double current = webkit_web_view_get_zoom_level(view);
    const double level =
        desktop::guard_callback([&] { return target->events->zoom(target->label, *request, current); }, current);
    if (level != current) webkit_web_view_set_zoom_level(view, level);
    return TRUE;
}

// Connected to the window, so the keys work wherever the focus is and the page cannot
// take them.
gboolean on_key_press(GtkWidget*, GdkEventKey* key, gpointer data) {
    auto* target = static_cast<ZoomTarget*>(data);
    auto view = desktop::adopt(static_cast<WebKitWebView*>(g_weak_ref_get(&target->view)));
    // Beside other views, only while this one is shown.
    if (!view || !view_is_shown(view.get())) return FALSE;
    return apply(target, view.get(), key_request(key));
}

gboolean on_scroll(GtkWidget* widget, GdkEventScroll* scroll, gpointer data) {
    auto* target = static_cast<ZoomTarget*>(data);
    const bool zooming = modifiers_of(scroll->state) == CONTROL;
    const auto request = scroll_request(scroll, target->scrolled);
    if (request) return apply(target, WEBKIT_WEB_VIEW(widget), request);
    // Small Ctrl scrolls that do not add up to a step yet are not the page's either.
    return zooming ? TRUE : FALSE;
}

void free_target(gpointer data, GClosure*) { std::unique_ptr<ZoomTarget> target(static_cast<ZoomTarget*>(data)); }

}  // namespace

void connect_zoom(WebKitWebView* view, GtkWindow* window, std::string_view label, double level, ShellEvents& events) {
    webkit_web_view_set_zoom_level(view, level);
    auto make_target = [&] { return std::make_unique<ZoomTarget>(events, view, label).release(); };
    g_signal_connect_data(window, "key-press-event", G_CALLBACK(on_key_press), make_target(), free_target,
                          GConnectFlags{});
    g_signal_connect_data(view, "scroll-event", G_CALLBACK(on_scroll), make_target(), free_target, GConnectFlags{});
}

}  // namespace velmo::webkitgtk
