#pragma once

// The client's windows, each a GTK window holding one webview, found by label.
// Event-loop thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/events.hpp"
#include "webkitgtk/first_pages.hpp"
#include "desktop/gobject_ptr.hpp"
#include "webkitgtk/window_menu.hpp"
#include "webkitgtk/web_notifications.hpp"
#include "webkitgtk/window_state.hpp"
#include "shell/shell.hpp"

namespace velmo::webkitgtk {

class Windows {
public:
    // All references outlive this object.
    Windows(WebKitWebContext* context, WindowStateStore& geometry);
    ~Windows();
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;

    // Set before the first window is created.
    void set_events(ShellEvents& events) { events_ = &events; }
    // The windows created with policy hooks show their pages' notifications through it;
    // set before the first window is created, kept until the windows are gone.
    void set_web_notifications(WebNotifications* notifications) { web_notifications_ = notifications; }

    Result<void> create(const WindowOptions& request);
    Result<void> act(std::string_view label, WindowAction action);
    Result<void> navigate(std::string_view label, std::string_view url);
    std::optional<std::string> url(std::string_view label) const;
    bool is_maximized(std::string_view label) const;

    // Views of their own beside a window's first (ViewOptions), found by label wherever a
    // window's is taken; see Shell.
    Result<void> add_view(const ViewOptions& request);
    Result<void> remove_view(std::string_view label, std::string_view forget_origin);
    Result<void> set_server_strip(std::string_view window, std::vector<ServerButton> buttons);
    Result<void> set_view_zoom(std::string_view label, double level);
    Result<void> set_view_notice(std::string_view label, std::optional<ViewNotice> notice);

    // Destroys every window, without close requests.
    void close_all();

    // The tray menu's items as the windows offer them.
    WindowMenu& menu() { return menu_; }

    // Runs the work once the windows created to be seen show their pages.

private:
    struct Entry;
    struct View;
    Entry* find(std::string_view label) const;
    // The window or view with the label: its window and the view meant.
    std::pair<Entry*, WebKitWebView*> find_view(std::string_view label) const;
    WebKitWebView* make_view(const std::string& label, Entry& owner, bool policy_hooks);
    // The window's first view goes into a stack beside the strip, once it has company.
    void make_room(Entry& entry);
    static gboolean on_strip_key(GtkWidget* widget, GdkEventKey* event, gpointer data);
    // The engine keeps the pages' icons for the strip from the time it first shows, so a
    // client with one server keeps no icon files. Opening the icon database takes tens of
    // milliseconds, so it waits for the event loop to be idle (at start, while the web
    // processes start), not to hold back the first page.
    void keep_page_icons_soon();
    static gboolean keep_page_icons(gpointer data);
    void appear(std::string_view label);
    void show(Entry& entry);
    // Puts the view in the place of the one the window shows.
    void show_view(Entry& entry, WebKitWebView* view);
    // The label of the view the window shows.
    std::string shown_label(const Entry& entry) const;
    // The bar shows the notice of the view shown, if it has one.
    void show_notice_of_shown_view(Entry& entry);
    // The window's content goes under an overlay that carries the notice bar.
    void add_notice_bar(Entry& entry);
    static void bring_forward(GtkWindow* window);
    static void start_dragging(const Entry& entry);
    static void ask_to_close(GtkWindow* window);
    static gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer data);
    static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer data);
    static void on_destroy(GtkWidget* widget, gpointer data);
    static void on_realize(GtkWidget* widget, gpointer data);

    WebKitWebContext* context_;
    bool keeping_icons_ = false;
    guint icons_source_ = 0;
    WindowStateStore& geometry_;
    ShellEvents* events_ = nullptr;
    WebNotifications* web_notifications_ = nullptr;
    WindowMenu menu_{[this](std::string_view id) {
        if (events_ != nullptr) events_->item_chosen(id);
    }};
    FirstPages first_pages_{[this](const std::string& label) { appear(label); }};
    std::map<std::string, std::unique_ptr<Entry>, std::less<>> entries_;
    std::map<std::string, std::unique_ptr<View>, std::less<>> views_;
};

}  // namespace velmo::webkitgtk
