/*
 * Draws a column of buttons, one per ServerButton, and turns clicks, menu choices and keys into
 * item ids passed to ShellEvents::item_chosen. set_buttons replaces entries_ and then refreshes or
 * rebuilds the widgets; buttons_[i] shows entries_[i], and each button carries its index and
 * pointers to its inner widgets as object data. Clicks, menus and keys end in choose, except that
 * an entry's confirmed_item first goes through the dialog of ask and on_answer. Icon changes
 * arrive separately from the views and refresh the buttons' icons through the pointer stored on
 * the box.
 */
#include "webkitgtk/server_strip.hpp"

#include <string>
#include <utility>

#include "desktop/callback_guard.hpp"

namespace velmo::webkitgtk {
namespace {

// Names of the data hung on the widgets. The index, initial, badge and icon keys hold plain values
// or borrowed pointers; a button's colour and an item's id are owned and released with their
// widget.
constexpr const char* INDEX_KEY = "velmo-strip-index";
constexpr const char* ITEM_KEY = "velmo-strip-item";
constexpr const char* LABEL_KEY = "velmo-strip-initial";
constexpr const char* BADGE_KEY = "velmo-strip-badge";
constexpr const char* ICON_KEY = "velmo-strip-icon";
constexpr const char* COLOUR_KEY = "velmo-strip-colour";
// On a view whose icon changes are watched, the strip's box.
constexpr const char* WATCHED_KEY = "velmo-strip-watched";
constexpr const char* STRIP_KEY = "velmo-strip";
constexpr int BUTTON_SIZE = 44;
constexpr int ICON_SIZE = 28;
constexpr int MOST_KEYED = 9;
// Badges count to 99; more shows as "99+".
constexpr std::uint32_t LARGEST_SHOWN = 99;

constexpr const char* STRIP_CSS = R"css(
.velmo-strip { background-color: #111214; padding: 6px 4px; }
.velmo-strip button { min-width: 44px; min-height: 44px; padding: 0; border-radius: 12px;
  background-image: none; background-color: #2b2d31; color: #f2f3f5; border: 2px solid transparent;
  transition: none; }
.velmo-strip button.velmo-shown { border-color: #4b55ec; background-color: #3a3c43; }
.velmo-strip .velmo-initial { font-size: 18px; font-weight: bold; }
.velmo-strip .velmo-badge { background-color: #f23f43; color: #ffffff; border-radius: 9px; padding: 0 5px;
  font-size: 11px; font-weight: bold; min-width: 8px; }
)css";

// A provider added to a style context styles that one widget and not its children, so each styled
// widget needs this call. The provider is built on the first call and shared from then on.
void add_style(GtkWidget* widget) {
    static GtkCssProvider* provider = [] {
        GtkCssProvider* made = gtk_css_provider_new();
        gtk_css_provider_load_from_data(made, STRIP_CSS, -1, nullptr);
        return made;
    }();
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void add_class(GtkWidget* widget, const char* name) {
    add_style(widget);
    gtk_style_context_add_class(gtk_widget_get_style_context(widget), name);
}

// A count of 99 gives "99" and 100 gives "99+".
std::string badge_text(std::uint32_t count) {
    return count > LARGEST_SHOWN ? std::to_string(LARGEST_SHOWN) + "+" : std::to_string(count);
}

std::size_t index_of(GtkWidget* widget) {
    return static_cast<std::size_t>(GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(widget), INDEX_KEY)));
}

// The size of an icon as the engine gives it: a bitmap, or a drawing (an SVG icon) with
// its extents.
bool icon_size(cairo_surface_t* surface, double& width, double& height) {
    if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE) {
        width = cairo_image_surface_get_width(surface);
        height = cairo_image_surface_get_height(surface);
    } else if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_RECORDING) {
        cairo_rectangle_t extents{};
        // A bounded recording knows its extents; for an unbounded one the area actually drawn is
        // measured.
        if (cairo_recording_surface_get_extents(surface, &extents)) {
            width = extents.width;
            height = extents.height;
        } else {
            double x = 0;
            double y = 0;
            cairo_recording_surface_ink_extents(surface, &x, &y, &width, &height);
        }
    } else {
        return false;
    }
    // An empty surface counts as no icon, which also keeps icon_of from dividing by zero.
    return width > 0 && height > 0;
}

// The page's icon at the strip's size, drawn from whatever surface the engine has; null
// while it has none.
desktop::GObjectPtr<GdkPixbuf> icon_of(WebKitWebView* view) {
    cairo_surface_t* surface = view != nullptr ? webkit_web_view_get_favicon(view) : nullptr;
    double width = 0;
    double height = 0;
    if (surface == nullptr || !icon_size(surface, width, height)) return {};
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ICON_SIZE, ICON_SIZE);
    cairo_t* cr = cairo_create(target);
    // Both axes are scaled on their own to fill 28 by 28: a 16 by 16 icon grows by 1.75, and one
    // of 56 by 28 is halved in width only.
    cairo_scale(cr, ICON_SIZE / width, ICON_SIZE / height);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    auto icon = desktop::adopt(gdk_pixbuf_get_from_surface(target, 0, 0, ICON_SIZE, ICON_SIZE));
    cairo_surface_destroy(target);
    return icon;
}

// The button's own colour, over the strip's style.
void paint_button(GtkWidget* button, const std::string& colour) {
    auto* old = static_cast<GtkCssProvider*>(g_object_get_data(G_OBJECT(button), COLOUR_KEY));
    GtkStyleContext* style = gtk_widget_get_style_context(button);
    // The earlier colour's provider goes first, or repeated updates would pile up providers on the
    // button.
    if (old != nullptr) gtk_style_context_remove_provider(style, GTK_STYLE_PROVIDER(old));
    g_object_set_data(G_OBJECT(button), COLOUR_KEY, nullptr);
    if (colour.empty()) return;
    GtkCssProvider* provider = gtk_css_provider_new();
    const std::string css = "button { background-color: " + colour + "; }";
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
    // One step above the strip's own priority, so this colour also wins over the background of
    // velmo-shown; the border still marks the shown button. The style and the button's data each
    // hold a reference.
    gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    g_object_set_data_full(G_OBJECT(button), COLOUR_KEY, provider, g_object_unref);
}

}  // namespace

ServerStrip::ServerStrip(GtkWindow* window, ShellEvents& events, FindView find_view)
    : window_(window), events_(events), find_view_(std::move(find_view)),
      box_(desktop::retain(gtk_box_new(GTK_ORIENTATION_VERTICAL, 6))) {
    add_class(box_.get(), "velmo-strip");
    // A show_all on the window leaves the box alone; set_buttons decides whether it shows.
    gtk_widget_set_no_show_all(box_.get(), TRUE);
    g_object_set_data(G_OBJECT(box_.get()), STRIP_KEY, this);
}

ServerStrip::~ServerStrip() { g_object_set_data(G_OBJECT(box_.get()), STRIP_KEY, nullptr); }

void ServerStrip::set_buttons(std::vector<ServerButton> buttons) {
    // Compared before the move, while entries_ still has the old buttons. An equal count, say 3
    // and 3, rewrites the widgets in place and so keeps keyboard focus; going from 3 to 4 builds
    // all of them anew.
    const bool same_count = buttons.size() == entries_.size();
    entries_ = std::move(buttons);
    if (same_count) {
        for (std::size_t i = 0; i < buttons_.size(); ++i) update(i, buttons_[i]);
    } else {
        rebuild();
    }
    watch_icons();
    gtk_widget_set_visible(box_.get(), entries_.empty() ? FALSE : TRUE);
}

// Each view's icon changes reach the strip as long as both live.
void ServerStrip::watch_icons() {
    for (const ServerButton& entry : entries_) {
        WebKitWebView* view = find_view_(entry.view);
        // A view without a widget yet is passed over until a later set_buttons. The mark keeps a
        // view from being connected twice.
        if (view == nullptr || g_object_get_data(G_OBJECT(view), WATCHED_KEY) != nullptr) continue;
        g_object_set_data(G_OBJECT(view), WATCHED_KEY, box_.get());
        // The connection ends by itself when the box is finalized. The handler gets the box and
        // not the strip, since the box may live longer.
        g_signal_connect_object(view, "notify::favicon", G_CALLBACK(on_icon_changed), box_.get(), GConnectFlags{});
    }
}

void ServerStrip::on_icon_changed(GObject*, GParamSpec*, gpointer box) {
    auto* self = static_cast<ServerStrip*>(g_object_get_data(G_OBJECT(box), STRIP_KEY));
    if (self == nullptr) return;
    // The signal does not say which button belongs to the view, so every icon is drawn again.
    for (std::size_t i = 0; i < self->buttons_.size(); ++i) self->show_icon(self->entries_[i], self->buttons_[i]);
}

// Shows either the icon or the initial. A null pixbuf clears the image.
void ServerStrip::show_icon(const ServerButton& entry, GtkWidget* button) {
    auto* initial = GTK_WIDGET(g_object_get_data(G_OBJECT(button), LABEL_KEY));
    auto* image = GTK_WIDGET(g_object_get_data(G_OBJECT(button), ICON_KEY));
    const auto icon = icon_of(find_view_(entry.view));
    gtk_image_set_from_pixbuf(GTK_IMAGE(image), icon.get());
    gtk_widget_set_visible(image, icon ? TRUE : FALSE);
    gtk_widget_set_visible(initial, icon ? FALSE : TRUE);
}

void ServerStrip::rebuild() {
    for (GtkWidget* button : buttons_) gtk_widget_destroy(button);
    buttons_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        GtkWidget* button = gtk_button_new();
        add_style(button);
        gtk_widget_set_size_request(button, BUTTON_SIZE, BUTTON_SIZE);
        gtk_widget_set_can_focus(button, TRUE);
        GtkWidget* overlay = gtk_overlay_new();
        GtkWidget* face = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        gtk_widget_set_halign(face, GTK_ALIGN_CENTER);
        GtkWidget* initial = gtk_label_new(nullptr);
        add_class(initial, "velmo-initial");
        GtkWidget* image = gtk_image_new();
        // Keeps gtk_widget_show_all below from revealing icon and initial together; show_icon
        // picks one. The badge is held back the same way until update sees a count.
        gtk_widget_set_no_show_all(image, TRUE);
        gtk_widget_set_no_show_all(initial, TRUE);
        gtk_box_pack_start(GTK_BOX(face), initial, TRUE, TRUE, 0);
        gtk_box_pack_start(GTK_BOX(face), image, TRUE, TRUE, 0);
        GtkWidget* badge = gtk_label_new(nullptr);
        add_class(badge, "velmo-badge");
        gtk_widget_set_halign(badge, GTK_ALIGN_END);
        gtk_widget_set_valign(badge, GTK_ALIGN_START);
        gtk_widget_set_no_show_all(badge, TRUE);
        gtk_container_add(GTK_CONTAINER(overlay), face);
        gtk_overlay_add_overlay(GTK_OVERLAY(overlay), badge);
        gtk_container_add(GTK_CONTAINER(button), overlay);
        // The index stays right through in-place updates, as the button keeps its place while
        // entries_[i] changes. The pointers stored next are borrowed: the inner widgets live
        // inside the button.
        g_object_set_data(G_OBJECT(button), INDEX_KEY, GSIZE_TO_POINTER(i));
        g_object_set_data(G_OBJECT(button), LABEL_KEY, initial);
        g_object_set_data(G_OBJECT(button), ICON_KEY, image);
        g_object_set_data(G_OBJECT(button), BADGE_KEY, badge);
        g_signal_connect(button, "clicked", G_CALLBACK(on_clicked), this);
        g_signal_connect(button, "button-press-event", G_CALLBACK(on_button_press), this);
        g_signal_connect(button, "popup-menu", G_CALLBACK(on_popup_menu), this);
        gtk_box_pack_start(GTK_BOX(box_.get()), button, FALSE, FALSE, 0);
        gtk_widget_show_all(button);
        buttons_.push_back(button);
        update(i, button);
    }
}

// Rewrites the texts, icon, badge, colour and shown mark together, since an in-place update may
// put another server on the same button.
void ServerStrip::update(std::size_t index, GtkWidget* button) {
    const ServerButton& entry = entries_[index];
    gtk_label_set_text(GTK_LABEL(g_object_get_data(G_OBJECT(button), LABEL_KEY)), entry.initial.c_str());
    show_icon(entry, button);
    auto* badge = GTK_WIDGET(g_object_get_data(G_OBJECT(button), BADGE_KEY));
    gtk_label_set_text(GTK_LABEL(badge), badge_text(entry.count).c_str());
    gtk_widget_set_visible(badge, entry.count > 0 ? TRUE : FALSE);
    gtk_widget_set_tooltip_text(button, entry.tooltip.c_str());
    paint_button(button, entry.colour);
    atk_object_set_name(gtk_widget_get_accessible(button), entry.accessible_name.c_str());
    GtkStyleContext* style = gtk_widget_get_style_context(button);
    if (entry.shown) {
        gtk_style_context_add_class(style, "velmo-shown");
    } else {
        gtk_style_context_remove_class(style, "velmo-shown");
    }
}

void ServerStrip::choose(const std::string& id) {
    if (id.empty()) return;
    // A copy: the handler may replace the buttons.
    const std::string chosen = id;
    desktop::guard_callback([&] { events_.item_chosen(chosen); });
}

bool ServerStrip::take_key(const GdkEventKey& key) {
    // With fewer than two entries there is nothing to switch to, so the keys stay untaken.
    if (entries_.size() < 2) return false;
    // Drops Caps Lock, Num Lock and similar state, which would otherwise make the comparisons
    // below fail.
    const auto modifiers = key.state & gtk_accelerator_get_default_mod_mask();
    if (key.keyval == GDK_KEY_Tab && modifiers == GDK_CONTROL_MASK) {
        choose(std::string(NEXT_SERVER_ITEM));
        return true;
    }
    if (key.keyval == GDK_KEY_ISO_Left_Tab && modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) {
        choose(std::string(PREVIOUS_SERVER_ITEM));
        return true;
    }
    if (modifiers != GDK_CONTROL_MASK) return false;
    // Keypad and main-row digits both map to 1 to 9: GDK_KEY_3 minus GDK_KEY_1 plus 1 is 3.
    // Anything else, the digit 0 included, gives 0 and is not taken.
    const guint digit = key.keyval >= GDK_KEY_KP_1 && key.keyval <= GDK_KEY_KP_9 ? key.keyval - GDK_KEY_KP_1 + 1
                        : key.keyval >= GDK_KEY_1 && key.keyval <= GDK_KEY_9 ? key.keyval - GDK_KEY_1 + 1
                                                                             : 0;
    // With four servers Ctrl+4 is taken and Ctrl+5 is not.
    if (digit == 0 || digit > static_cast<guint>(MOST_KEYED) || digit > entries_.size()) return false;
    choose(std::string(SHOW_SERVER_ITEM_PREFIX) + std::to_string(digit));
    return true;
}

void ServerStrip::on_clicked(GtkButton* button, gpointer data) {
    auto* self = static_cast<ServerStrip*>(data);
    const std::size_t index = index_of(GTK_WIDGET(button));
    if (index < self->entries_.size()) self->choose(self->entries_[index].item);
}

gboolean ServerStrip::on_button_press(GtkWidget* button, GdkEventButton* event, gpointer data) {
    // Only the single press of the secondary button opens the menu; GDK's extra double-click
    // events are left alone. FALSE lets other presses reach the button, which needs them for
    // clicked.
    if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_SECONDARY) return FALSE;
    auto* self = static_cast<ServerStrip*>(data);
    self->pop_up_menu(index_of(button), button, reinterpret_cast<const GdkEvent*>(event));
    return TRUE;
}

gboolean ServerStrip::on_popup_menu(GtkWidget* button, gpointer data) {
    // Opened by keyboard: there is no event to place the menu by, so pop_up_menu anchors it to the
    // button.
    static_cast<ServerStrip*>(data)->pop_up_menu(index_of(button), button, nullptr);
    return TRUE;
}

void ServerStrip::pop_up_menu(std::size_t index, GtkWidget* button, const GdkEvent* trigger) {
    if (index >= entries_.size()) return;
    GtkWidget* menu = gtk_menu_new();
    for (const MenuItem& item : entries_[index].menu) {
        GtkWidget* entry = item.separator() ? gtk_separator_menu_item_new()
                                             : gtk_menu_item_new_with_label(item.label.c_str());
        if (!item.separator()) {
            gtk_widget_set_sensitive(entry, item.enabled ? TRUE : FALSE);
            // The item keeps its own copy of the id, so a set_buttons while the menu is open
            // cannot leave it dangling.
            g_object_set_data_full(G_OBJECT(entry), ITEM_KEY, g_strdup(item.id.c_str()), g_free);
            g_object_set_data(G_OBJECT(entry), INDEX_KEY, GSIZE_TO_POINTER(index));
            g_signal_connect(entry, "activate", G_CALLBACK(on_menu_item), this);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
    }
    gtk_widget_show_all(menu);
    gtk_menu_attach_to_widget(GTK_MENU(menu), button, nullptr);
    // The menu goes once it has closed and its item has been handled.
    g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                         // GTK emits deactivate before the chosen item's activate, so the menu is
                         // destroyed only from the idle call, after on_menu_item has run. The
                         // extra reference keeps the pointer valid until then.
                         g_idle_add(
                             [](gpointer widget) -> gboolean {
                                 gtk_widget_destroy(GTK_WIDGET(widget));
                                 g_object_unref(widget);
                                 return G_SOURCE_REMOVE;
                             },
                             g_object_ref(shell));
                     }),
                     nullptr);
    if (trigger != nullptr) {
        gtk_menu_popup_at_pointer(GTK_MENU(menu), trigger);
    } else {
        gtk_menu_popup_at_widget(GTK_MENU(menu), button, GDK_GRAVITY_EAST, GDK_GRAVITY_NORTH_WEST, nullptr);
        gtk_menu_shell_select_first(GTK_MENU_SHELL(menu), TRUE);
    }
}

void ServerStrip::on_menu_item(GtkMenuItem* item, gpointer data) {
    auto* self = static_cast<ServerStrip*>(data);
    const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), ITEM_KEY));
    const std::size_t index = index_of(GTK_WIDGET(item));
    // The buttons may have become fewer while the menu was open.
    if (id == nullptr || index >= self->entries_.size()) return;
    const ServerButton& entry = self->entries_[index];
    // An entry without a confirmed_item never asks; otherwise only the item with that id does, and
    // the rest are chosen at once.
    if (!entry.confirmed_item.empty() && entry.confirmed_item == id) {
        self->ask(index);
    } else {
        self->choose(id);
    }
}

// The question waits for the user without holding the event loop.
void ServerStrip::ask(std::size_t index) {
    const ServerButton& entry = entries_[index];
    // The question goes in as an argument of "%s", so a percent sign in it is not read as a
    // format.
    GtkWidget* dialog = gtk_message_dialog_new(window_, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                               entry.question.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), entry.question_title.c_str());
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(dialog), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_dialog_add_button(GTK_DIALOG(dialog), entry.cancel_label.c_str(), GTK_RESPONSE_CANCEL);
    GtkWidget* confirm = gtk_dialog_add_button(GTK_DIALOG(dialog), entry.confirm_label.c_str(), GTK_RESPONSE_ACCEPT);
    gtk_style_context_add_class(gtk_widget_get_style_context(confirm), GTK_STYLE_CLASS_DESTRUCTIVE_ACTION);
    // Enter cancels unless the user moves to the confirm button.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    gtk_window_set_role(GTK_WINDOW(dialog), "confirm-remove-server");
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    // The dialog carries the id itself, not the index, so the answer applies to the server asked
    // about even if entries_ has changed since.
    g_object_set_data_full(G_OBJECT(dialog), ITEM_KEY, g_strdup(entry.confirmed_item.c_str()), g_free);
    g_signal_connect(dialog, "response", G_CALLBACK(on_answer), this);
    gtk_widget_show(dialog);
}

void ServerStrip::on_answer(GtkDialog* dialog, gint response, gpointer data) {
    // Copied before the dialog is destroyed, which frees the stored string.
    const std::string id = static_cast<const char*>(g_object_get_data(G_OBJECT(dialog), ITEM_KEY));
    gtk_widget_destroy(GTK_WIDGET(dialog));
    // Cancel, Escape and closing the dialog all give other responses and choose nothing.
    if (response == GTK_RESPONSE_ACCEPT) static_cast<ServerStrip*>(data)->choose(id);
}

}  // namespace velmo::webkitgtk
