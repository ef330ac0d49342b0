#pragma once

// The tray icon as a StatusNotifierItem on the session bus, registered with the desktop's
// StatusNotifierWatcher whenever one is present.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "desktop/gobject_ptr.hpp"

namespace velmo::desktop {

struct TrayItemInfo {
    std::string id;
    std::string title;
    std::vector<std::uint8_t> icon_rgba;  // square, straight RGBA; empty for no picture
    int icon_side = 0;
    // The installed icon the host draws at its own size; empty: the host draws the pixels.
    std::string icon_name;
    std::string menu_path;
};

// Each runs on the event-loop thread when the host reports that kind of click.
struct TrayItemHandlers {
    std::function<void()> activate;
    std::function<void()> context_menu;
    std::function<void()> secondary_activate;
};

class TrayItem {
    struct Key {};

public:
    // Fails when the object cannot be exported on the connection.
    static std::unique_ptr<TrayItem> create(GDBusConnection* bus, TrayItemInfo info, std::string tooltip,
                                            TrayItemHandlers handlers, GError** error);
    TrayItem(Key, GDBusConnection* bus, TrayItemInfo info, std::string tooltip, TrayItemHandlers handlers);
    ~TrayItem();
    TrayItem(const TrayItem&) = delete;
    TrayItem& operator=(const TrayItem&) = delete;

    void set_tooltip(std::string text);
    // Whether the item carries the mark of unread mentions and asks for the user's attention.
    void set_attention(bool attention);

private:
    bool export_object(GError** error);
    void watch_for_hosts();
    void register_with_watcher();
    void emit(const char* signal, GVariant* parameters = nullptr);
    GVariant* property(const char* name) const;

    static void on_method_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                               GVariant*, GDBusMethodInvocation* invocation, gpointer data);
    static GVariant* on_get_property(GDBusConnection*, const char*, const char*, const char*, const char* name,
                                     GError** error, gpointer data);
    static void on_name_acquired(GDBusConnection*, const char* name, gpointer data);
    static void on_name_lost(GDBusConnection*, const char* name, gpointer data);
    static void on_watcher_appeared(GDBusConnection*, const char*, const char*, gpointer data);
    static void on_watcher_vanished(GDBusConnection*, const char*, gpointer data);

    GObjectPtr<GDBusConnection> bus_;
    TrayItemInfo info_;
    std::string tooltip_;
    std::vector<std::uint8_t> marked_rgba_;
    bool attention_ = false;
    TrayItemHandlers handlers_;
    guint object_id_ = 0;
    guint owner_id_ = 0;
    guint watcher_id_ = 0;
    std::string service_;  // the bus name the watcher is given; empty until settled
    bool watcher_present_ = false;
};

}  // namespace velmo::desktop
