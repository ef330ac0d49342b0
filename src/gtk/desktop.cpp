/*
 * Connects the application to the user's desktop: its folders under the user's base directories,
 * the default handler for an address, and the settings programs. Failures come back as nullopt or
 * as a failed Result carrying a text.
 */
#include "gtk/desktop.hpp"

#include <string>

#include <gdk/gdk.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "base/file_io.hpp"

namespace velmo::gtk {
namespace {

std::optional<std::filesystem::path> below(const char* base, std::string_view identifier) {
    // With an empty identifier the join would name the base directory itself, shared with other
    // programs.
    if (base == nullptr || *base == '\0' || identifier.empty()) return std::nullopt;
    return std::filesystem::path(base) / std::string(identifier);
}

}  // namespace

std::optional<std::filesystem::path> user_config_dir(std::string_view identifier) {
    return below(g_get_user_config_dir(), identifier);
}

std::optional<std::filesystem::path> user_cache_dir(std::string_view identifier) {
    return below(g_get_user_cache_dir(), identifier);
}

std::optional<std::filesystem::path> user_data_dir(std::string_view identifier) {
    return below(g_get_user_data_dir(), identifier);
}

std::optional<std::filesystem::path> private_folder(const std::optional<std::filesystem::path>& folder) {
    // Gives the path back only once the folder could be created, so callers need no second check.
    if (!folder || !create_private_folder(*folder)) return std::nullopt;
    return folder;
}

Result<void> open_with_default_handler(std::string_view url) {
    g_autoptr(GError) error = nullptr;
    // The copy supplies the terminating zero that a string_view does not promise.
    if (g_app_info_launch_default_for_uri(std::string(url).c_str(), nullptr, &error)) return {};
    return fail(error != nullptr ? error->message : "cannot open " + std::string(url));
}

namespace {

constexpr std::string_view NO_PROGRAM = " names no program to start";

std::string quoted(const char* text) {
    g_autofree char* quoted_text = g_shell_quote(text);
    return quoted_text;
}

// The entry's own program with our arguments. GLib splits the line itself; no shell runs,
// and the arguments are fixed pane names, quoted all the same.
Result<void> launch_with_arguments(GAppInfo* entry, const std::vector<std::string>& arguments) {
    const char* program = g_app_info_get_executable(entry);
    if (program == nullptr || *program == '\0') {
        const char* id = g_app_info_get_id(entry);
        return fail(std::string(id != nullptr ? id : "the settings entry").append(NO_PROGRAM));
    }
    // A program "panel" with the argument "network" becomes 'panel' 'network', so spaces inside
    // either do not split it.
    std::string command_line = quoted(program);
    for (const auto& argument : arguments) command_line.append(" ").append(quoted(argument.c_str()));
    g_autoptr(GError) error = nullptr;
    g_autoptr(GAppInfo) launcher =
        g_app_info_create_from_commandline(command_line.c_str(), g_app_info_get_name(entry), G_APP_INFO_CREATE_NONE,
                                           &error);
    if (launcher == nullptr) return fail(error->message);
    // The context ties the launch to the default display, so the program opens on the same one.
    g_autoptr(GdkAppLaunchContext) context = gdk_display_get_app_launch_context(gdk_display_get_default());
    if (!g_app_info_launch(launcher, nullptr, G_APP_LAUNCH_CONTEXT(context), &error)) return fail(error->message);
    return {};
}

}  // namespace

Result<void> launch_settings_program(const SettingsLaunch& launch) {
    for (const auto& program : launch.programs) {
        g_autoptr(GDesktopAppInfo) entry = g_desktop_app_info_new(program.desktop_entry.c_str());
        // The first entry that is installed decides: if its launch fails, that error is returned
        // and later programs are not tried.
        if (entry != nullptr) return launch_with_arguments(G_APP_INFO(entry), program.arguments);
    }
    return fail(launch.missing);
}

// The variable may hold several names separated by colons; they are returned as one string, and an
// unset variable gives an empty one.
std::string current_desktop_names() {
    const char* names = g_getenv("XDG_CURRENT_DESKTOP");
    return names != nullptr ? names : "";
}

}  // namespace velmo::gtk
