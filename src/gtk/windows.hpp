#pragma once

// The client's windows, each a GTK window holding one webview, found by label.
// Event-loop thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/events.hpp"
#include "gtk/first_pages.hpp"
#include "gtk/gobject_ptr.hpp"
#include "gtk/window_menu.hpp"
#include "gtk/window_state.hpp"
#include "shell/shell.hpp"

namespace velmo::gtk {

class Windows {
public:
    // All references outlive this object.
    Windows(WebKitWebContext* context, WindowStateStore& geometry);
    ~Windows();
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;

    // Set before the first window is created.
    void set_events(ShellEvents& events) { events_ = &events; }

    Result<void> create(const WindowOptions& request);
    bool has(std::string_view label) const;
    Result<void> show(std::string_view label);
    Result<void> hide(std::string_view label);
    Result<void> unminimize(std::string_view label);
    Result<void> focus(std::string_view label);
    Result<void> close(std::string_view label);
    Result<void> navigate(std::string_view label, std::string_view url);
    std::optional<std::string> url(std::string_view label) const;
    Result<void> apply_geometry(std::string_view label);

    // Destroys every window, without close requests.
    void close_all();

    // The tray menu's items as the windows offer them.
    WindowMenu& menu() { return menu_; }

    // Runs the work once the windows created to be seen show their pages.
    void after_first_pages(std::function<void()> work) { first_pages_.after_first_pages(std::move(work)); }

private:
    struct Entry;
    Entry* find(std::string_view label) const;
    void load(std::string_view label, const std::string& url);
    void appear(std::string_view label);
    static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer data);
    static void on_destroy(GtkWidget* widget, gpointer data);
    static void on_realize(GtkWidget* widget, gpointer data);

    WebKitWebContext* context_;
    WindowStateStore& geometry_;
    ShellEvents* events_ = nullptr;
    WindowMenu menu_{[this](std::string_view id) {
        if (events_ != nullptr) events_->tray_menu(id);
    }};
    FirstPages first_pages_{{
        .load = [this](const std::string& label, const std::string& url) { load(label, url); },
        .appear = [this](const std::string& label) { appear(label); },
    }};
    std::map<std::string, std::unique_ptr<Entry>, std::less<>> entries_;
};

}  // namespace velmo::gtk
