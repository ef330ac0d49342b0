/*
 * Picks the settings program for a privacy pane from the session's desktop names and starts it
 * with the pane as its argument. privacy_settings_launch only decides: it yields candidate desktop
 * entries with their arguments and a message for when none is installed, or an error.
 * open_privacy_settings_pane feeds it the environment and passes the result on to be launched.
 * Failures travel back as translated messages or as GLib's own error text.
 */
#include "desktop/settings_programs.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "base/placeholders.hpp"
#include "base/translate.hpp"
#include "base/utf8.hpp"

namespace velmo::desktop {
namespace {

// N_ only marks the text for translation; the lookup happens in translate, at the point of use.
constexpr std::string_view NO_DESKTOP =
    N_("Cannot open the privacy settings: the session does not name its desktop (XDG_CURRENT_DESKTOP is not set)");
// "{}" is the session's list of desktops.
constexpr std::string_view UNKNOWN_DESKTOP = N_(
    "Cannot open the privacy settings of this desktop ({}): only GNOME Settings and KDE System Settings are "
    "supported");
constexpr std::string_view GNOME_SETTINGS_MISSING = N_("GNOME Settings (gnome-control-center) is not installed");
constexpr std::string_view KDE_SETTINGS_MISSING = N_("KDE System Settings (systemsettings) is not installed");
constexpr std::string_view KDE_NO_CAMERA_PANE = N_("KDE System Settings has no camera settings");
constexpr std::string_view KDE_NO_SCREEN_PANE = N_("KDE System Settings has no screen-sharing settings");

enum class Desktop { gnome, kde };

// Ignores case but compares whole names, so a longer name that merely begins with "GNOME" does not
// match. The casts matter because std::tolower is undefined for negative char values.
bool same_letters(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The first recognised name in the colon-separated list wins: "ubuntu:GNOME" skips "ubuntu" and
// gives gnome.
std::optional<Desktop> known_desktop(std::string_view desktops) {
    while (!desktops.empty()) {
        const auto end = desktops.find(':');
        const auto name = desktops.substr(0, end);
        if (same_letters(name, "GNOME")) return Desktop::gnome;
        if (same_letters(name, "KDE")) return Desktop::kde;
        // The last name has no colon after it. Without this break, npos + 1 would wrap to 0,
        // nothing would be removed and the loop would never end.
        if (end == std::string_view::npos) break;
        desktops.remove_prefix(end + 1);
    }
    return std::nullopt;
}

// Settings 41 and later (org.gnome.Settings) have a panel per device and the screen-sharing
// panel; the older gnome-control-center gathers the devices in its privacy panel.
SettingsLaunch gnome_settings(PrivacyPane pane) {
    // The camera pane ends up with "camera" and the older "privacy"; the screen pane keeps
    // "sharing" for both.
    std::string panel = "sharing";
    std::string older_panel = "sharing";
    if (pane == PrivacyPane::camera) panel = "camera";
    if (pane == PrivacyPane::microphone) panel = "microphone";
    if (pane != PrivacyPane::screen) older_panel = "privacy";
    // The order is the preference: the launcher takes the first entry that is installed.
    return SettingsLaunch{{{"org.gnome.Settings.desktop", {panel}}, {"gnome-control-center.desktop", {older_panel}}},
                          translate(GNOME_SETTINGS_MISSING)};
}

// System Settings opens a module named as its argument; the audio module is where the
// microphone is chosen and muted. It has none for camera or screen access.
Result<SettingsLaunch> kde_settings(PrivacyPane pane) {
    if (pane == PrivacyPane::camera) return fail(translate(KDE_NO_CAMERA_PANE));
    if (pane == PrivacyPane::screen) return fail(translate(KDE_NO_SCREEN_PANE));
    const std::vector<std::string> arguments{"kcm_pulseaudio"};
    return SettingsLaunch{{{"systemsettings.desktop", arguments}, {"kdesystemsettings.desktop", arguments}},
                          translate(KDE_SETTINGS_MISSING)};
}

// "{}" names the settings entry.
constexpr std::string_view NO_PROGRAM = N_("{} names no program to start");

// The return value is copied into a std::string before g_autofree releases the buffer.
std::string quoted(const char* text) {
    g_autofree char* quoted_text = g_shell_quote(text);
    return quoted_text;
}

// The entry's own program with our arguments. GLib splits the line itself; no shell runs,
// and the arguments are fixed pane names, quoted all the same.
Result<void> launch_with_arguments(GAppInfo* entry, const std::vector<std::string>& arguments,
                                   GAppLaunchContext* context) {
    // Checked before quoting, since an empty name would turn into a pair of quotes and no longer
    // look empty.
    const char* program = g_app_info_get_executable(entry);
    if (program == nullptr || *program == '\0') {
        const char* id = g_app_info_get_id(entry);
        return fail(fill_placeholders(translate(NO_PROGRAM), {id != nullptr ? id : "the settings entry"}));
    }
    // Each word is quoted on its own, so a space inside one cannot split it: gnome-control-center
    // with camera becomes 'gnome-control-center' 'camera'.
    std::string command_line = quoted(program);
    for (const auto& argument : arguments) command_line.append(" ").append(quoted(argument.c_str()));
    g_autoptr(GError) error = nullptr;
    // A second GAppInfo is built because g_app_info_launch accepts files for an entry, not free
    // arguments. It keeps the entry's display name.
    g_autoptr(GAppInfo) launcher =
        g_app_info_create_from_commandline(command_line.c_str(), g_app_info_get_name(entry), G_APP_INFO_CREATE_NONE,
                                           &error);
    if (launcher == nullptr) return fail(error->message);
    if (!g_app_info_launch(launcher, nullptr, context, &error)) return fail(error->message);
    return {};
}

// XDG_CURRENT_DESKTOP, empty when unset.
std::string current_desktop_names() {
    const char* names = g_getenv("XDG_CURRENT_DESKTOP");
    return names != nullptr ? names : "";
}

// Only a missing entry moves on to the next candidate. Once one is found its result is final, so a
// failed launch is reported as such and not as a missing program.
Result<void> launch_settings_program(const SettingsLaunch& launch, GAppLaunchContext* context) {
    for (const auto& program : launch.programs) {
        g_autoptr(GDesktopAppInfo) entry = g_desktop_app_info_new(program.desktop_entry.c_str());
        if (entry != nullptr) return launch_with_arguments(G_APP_INFO(entry), program.arguments, context);
    }
    return fail(launch.missing);
}

}  // namespace

Result<SettingsLaunch> privacy_settings_launch(std::string_view desktops, PrivacyPane pane) {
    // An unset variable and one set to nothing both arrive here as an empty string.
    if (desktops.empty()) return fail(translate(NO_DESKTOP));
    const auto desktop = known_desktop(desktops);
    if (!desktop) {
        // The environment may hold arbitrary bytes, so the list is made valid UTF-8 before it goes
        // into the message.
        return fail(fill_placeholders(translate(UNKNOWN_DESKTOP), {to_valid_utf8(desktops)}));
    }
    if (*desktop == Desktop::gnome) return gnome_settings(pane);
    return kde_settings(pane);
}

Result<void> open_privacy_settings_pane(PrivacyPane pane, GAppLaunchContext* context) {
    auto launch = privacy_settings_launch(current_desktop_names(), pane);
    if (!launch) return fail(launch.error());
    return launch_settings_program(launch.value(), context);
}

}  // namespace velmo::desktop
