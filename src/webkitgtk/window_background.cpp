#include "webkitgtk/window_background.hpp"

#include <memory>

#include "desktop/gobject_ptr.hpp"

namespace velmo::webkitgtk {
namespace {

// The colour of the window's own X window, which the display server shows between the map
// and the toolkit's first frame. The toolkit leaves it unset (the screen behind shows).
void on_realize(GtkWidget* widget, gpointer data) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_set_background_rgba(gtk_widget_get_window(widget), static_cast<const GdkRGBA*>(data));
    G_GNUC_END_IGNORE_DEPRECATIONS
}

void free_colour(gpointer data, GClosure*) { gdk_rgba_free(static_cast<GdkRGBA*>(data)); }

constexpr const char* FIRST_PAINT_KEY = "velmo-first-paint";
constexpr GdkRGBA ENGINE_BACKGROUND{1.0, 1.0, 1.0, 1.0};

// Whether the first page has finished loading; its next frame on screen is its first paint.
struct FirstPaint {
    bool loaded = false;
    bool done = false;
};

void on_first_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_FINISHED) static_cast<FirstPaint*>(data)->loaded = true;
}

gboolean on_draw_after_load(GtkWidget* widget, cairo_t*, gpointer data) {
    auto* first = static_cast<FirstPaint*>(data);
    if (!first->loaded || first->done) return FALSE;
    first->done = true;
    webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(widget), &ENGINE_BACKGROUND);
    return FALSE;
}

void engine_background_after_first_paint(WebKitWebView* view) {
    auto* first = std::make_unique<FirstPaint>().release();  // owned by the view's data
    g_object_set_data_full(G_OBJECT(view), FIRST_PAINT_KEY, first,
                           [](gpointer data) { std::unique_ptr<FirstPaint> owned(static_cast<FirstPaint*>(data)); });
    g_signal_connect(view, "load-changed", G_CALLBACK(on_first_load_changed), first);
    g_signal_connect_after(view, "draw", G_CALLBACK(on_draw_after_load), first);
}

}  // namespace

void paint_background(GtkWindow* window, WebKitWebView* view, const std::string& colour) {
    GdkRGBA rgba{};
    if (!gdk_rgba_parse(&rgba, colour.c_str())) return;
    // The view fills with this until the page's first frame arrives...
    webkit_web_view_set_background_color(view, &rgba);
    engine_background_after_first_paint(view);
    // ...the window behind it, in case the view has not drawn at all yet...
    const std::string css = "window { background-color: " + colour + "; }";
    auto provider = desktop::adopt(gtk_css_provider_new());
    if (gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, nullptr)) {
        gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                       GTK_STYLE_PROVIDER(provider.get()), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    // ...and the display server, before the toolkit has drawn anything.
    g_signal_connect_data(window, "realize", G_CALLBACK(on_realize), gdk_rgba_copy(&rgba), free_colour,
                          static_cast<GConnectFlags>(0));
}

}  // namespace velmo::webkitgtk
