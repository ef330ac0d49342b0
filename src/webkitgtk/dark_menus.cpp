#include "webkitgtk/dark_menus.hpp"

#include <string_view>

#include <webkit2/webkit2.h>

#include "shell/local_pages.hpp"

namespace velmo::webkitgtk {
namespace {

// The style classes of a menu shown over a built-in page, and their look: the pages' card,
// border, text, faint text and brand colours; under a high-contrast theme, the pages' plain
// black and white.
constexpr const char* BUILT_IN_PAGE_MENU_CLASS = "velmo-built-in-page";
constexpr const char* HIGH_CONTRAST_CLASS = "velmo-high-contrast";
constexpr const char* BUILT_IN_PAGE_MENU_STYLE = R"css(
menu.velmo-built-in-page,
menu.velmo-built-in-page > arrow {
  background-color: #232428;
  border-color: #34363c;
  color: #f2f3f5;
}
menu.velmo-built-in-page menuitem { color: #f2f3f5; }
menu.velmo-built-in-page menuitem:hover { background-color: #4b55ec; color: #ffffff; }
menu.velmo-built-in-page menuitem:disabled { color: #8a8e96; }
menu.velmo-built-in-page menuitem accelerator { color: #8a8e96; }
menu.velmo-built-in-page separator { background-color: #34363c; }
menu.velmo-built-in-page.velmo-high-contrast,
menu.velmo-built-in-page.velmo-high-contrast > arrow {
  background-color: #000000;
  border-color: #ffffff;
  color: #ffffff;
}
menu.velmo-built-in-page.velmo-high-contrast menuitem { color: #ffffff; }
menu.velmo-built-in-page.velmo-high-contrast menuitem:hover { background-color: #ffffff; color: #000000; }
menu.velmo-built-in-page.velmo-high-contrast menuitem:disabled { color: #c0c0c0; }
menu.velmo-built-in-page.velmo-high-contrast menuitem accelerator { color: #ffffff; }
menu.velmo-built-in-page.velmo-high-contrast separator { background-color: #ffffff; }
)css";
// The themes under which pages are told that the desktop asks for more contrast.
constexpr std::string_view HIGH_CONTRAST_THEME = "HighContrast";

bool shows_built_in_page(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    return uri != nullptr && is_local_page(uri);
}

bool high_contrast_theme() {
    g_autofree char* theme = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-theme-name", &theme, nullptr);
    return theme != nullptr && std::string_view(theme).starts_with(HIGH_CONTRAST_THEME);
}

void set_class(GtkStyleContext* style, const char* name, bool set) {
    if (set) {
        gtk_style_context_add_class(style, name);
    } else {
        gtk_style_context_remove_class(style, name);
    }
}

// A menu belongs to the view it is attached to, or, as a submenu, to the menu of its item.
bool over_built_in_page(GtkMenu* menu) {
    GtkWidget* attached = gtk_menu_get_attach_widget(menu);
    if (attached == nullptr) return false;
    if (WEBKIT_IS_WEB_VIEW(attached)) return shows_built_in_page(WEBKIT_WEB_VIEW(attached));
    GtkWidget* parent_menu = gtk_widget_get_ancestor(attached, GTK_TYPE_MENU);
    return parent_menu != nullptr &&
           gtk_style_context_has_class(gtk_widget_get_style_context(parent_menu), BUILT_IN_PAGE_MENU_CLASS);
}

// Mapping comes before the first frame, so the menu is never seen in the wrong colours.
gboolean on_map(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
    auto* widget = g_value_get_object(&values[0]);
    if (!GTK_IS_MENU(widget)) return TRUE;
    GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(widget));
    const bool dark = over_built_in_page(GTK_MENU(widget));
    set_class(style, BUILT_IN_PAGE_MENU_CLASS, dark);
    set_class(style, HIGH_CONTRAST_CLASS, dark && high_contrast_theme());
    return TRUE;  // stays for every later menu
}

}  // namespace

DarkMenus::DarkMenus() : style_(desktop::adopt(gtk_css_provider_new())), map_signal_(g_signal_lookup("map", GTK_TYPE_WIDGET)) {
    gtk_css_provider_load_from_data(style_.get(), BUILT_IN_PAGE_MENU_STYLE, -1, nullptr);
    if (GdkScreen* screen = gdk_screen_get_default()) {
        gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(style_.get()),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    hook_ = g_signal_add_emission_hook(map_signal_, 0, on_map, nullptr, nullptr);
}

DarkMenus::~DarkMenus() {
    g_signal_remove_emission_hook(map_signal_, hook_);
    if (GdkScreen* screen = gdk_screen_get_default()) {
        gtk_style_context_remove_provider_for_screen(screen, GTK_STYLE_PROVIDER(style_.get()));
    }
}

}  // namespace velmo::webkitgtk
