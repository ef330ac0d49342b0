#include "gtk/window_background.hpp"

#include "gtk/gobject_ptr.hpp"

namespace velmo::gtk {
namespace {

// The colour of the window's own X window, which the display server shows between the map
// and the toolkit's first frame. The toolkit leaves it unset (the screen behind shows).
void on_realize(GtkWidget* widget, gpointer data) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_set_background_rgba(gtk_widget_get_window(widget), static_cast<const GdkRGBA*>(data));
    G_GNUC_END_IGNORE_DEPRECATIONS
}

void free_colour(gpointer data, GClosure*) { gdk_rgba_free(static_cast<GdkRGBA*>(data)); }

}  // namespace

void paint_background(GtkWindow* window, WebKitWebView* view, const std::string& colour) {
    GdkRGBA rgba{};
    if (!gdk_rgba_parse(&rgba, colour.c_str())) return;
    // The view fills with this until the page's first frame arrives...
    webkit_web_view_set_background_color(view, &rgba);
    // ...the window behind it, in case the view has not drawn at all yet...
    const std::string css = "window { background-color: " + colour + "; }";
    auto provider = adopt(gtk_css_provider_new());
    if (gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, nullptr)) {
        gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                       GTK_STYLE_PROVIDER(provider.get()), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    // ...and the display server, before the toolkit has drawn anything.
    g_signal_connect_data(window, "realize", G_CALLBACK(on_realize), gdk_rgba_copy(&rgba), free_colour,
                          static_cast<GConnectFlags>(0));
}

}  // namespace velmo::gtk
