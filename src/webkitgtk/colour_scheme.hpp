#pragma once

// Follows the desktop's light or dark preference, which the web engine passes on to pages
// as prefers-color-scheme: the Settings portal's color-scheme where the portal answers,
// otherwise GTK's own preference, left as it is.

#include <gio/gio.h>

#include "desktop/gobject_ptr.hpp"

namespace velmo::webkitgtk {

class ColourScheme {
public:
    // Event-loop thread; asks the portal and follows its changes until destroyed.
    explicit ColourScheme(GDBusConnection* bus);
    ~ColourScheme();
    ColourScheme(const ColourScheme&) = delete;
    ColourScheme& operator=(const ColourScheme&) = delete;

private:
    void read(const char* method);
    void apply(GVariant* value);
    static void on_read(GObject* source, GAsyncResult* result, gpointer self);
    static void on_changed(GDBusConnection* bus, const char* sender, const char* path, const char* interface,
                           const char* signal, GVariant* parameters, gpointer self);

    desktop::GObjectPtr<GDBusConnection> bus_;
    desktop::GObjectPtr<GCancellable> cancellable_;
    guint subscription_ = 0;
    bool read_one_ = true;  // older portals know only Read
    gboolean gtk_prefers_dark_ = FALSE;
};

}  // namespace velmo::webkitgtk
