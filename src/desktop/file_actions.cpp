#include "desktop/file_actions.hpp"

#include <memory>
#include <string>

#include <gio/gio.h>

#include "base/log.hpp"
#include "desktop/desktop.hpp"

namespace velmo::desktop {
namespace {

constexpr const char* FILE_MANAGER_NAME = "org.freedesktop.FileManager1";
constexpr const char* FILE_MANAGER_PATH = "/org/freedesktop/FileManager1";
constexpr const char* FILE_MANAGER_INTERFACE = "org.freedesktop.FileManager1";
constexpr const char* SHOW_ITEMS = "ShowItems";
// A file manager started for the call may take a while to answer.
constexpr int FILE_MANAGER_TIMEOUT_MS = 15000;
constexpr const char* CANNOT_OPEN = "cannot open";

std::string uri_of(const std::filesystem::path& file) {
    g_autofree char* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    return uri != nullptr ? uri : "";
}

void open_or_report(const std::filesystem::path& file) {
    const auto uri = uri_of(file);
    const auto opened = uri.empty() ? fail("not an absolute path") : open_with_default_handler(uri);
    if (!opened) log_line(std::string(CANNOT_OPEN) + " " + file.string() + ": " + opened.error());
}

// The folder to open when no file manager shows the file; owned by the pending call.
void on_shown(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::filesystem::path> folder(static_cast<std::filesystem::path*>(data));
    g_autoptr(GVariant) answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    if (answer == nullptr) open_or_report(*folder);
}

}  // namespace

void show_in_folder(const std::filesystem::path& file, SessionBus& bus) {
    bus.with([file](GDBusConnection* connection) {
        auto folder = std::make_unique<std::filesystem::path>(file.parent_path());
        const auto uri = uri_of(file);
        if (connection == nullptr || uri.empty()) return open_or_report(*folder);
        const char* items[] = {uri.c_str(), nullptr};
        g_dbus_connection_call(connection, FILE_MANAGER_NAME, FILE_MANAGER_PATH, FILE_MANAGER_INTERFACE, SHOW_ITEMS,
                               g_variant_new("(^ass)", items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                               FILE_MANAGER_TIMEOUT_MS, nullptr, on_shown, folder.release());
    });
}

void carry_out(FileAction action, const std::filesystem::path& file, SessionBus& bus) {
    switch (action) {
        case FileAction::open: return open_or_report(file);
        case FileAction::show_in_folder: return show_in_folder(file, bus);
    }
}

}  // namespace velmo::desktop
