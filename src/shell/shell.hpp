#pragma once

// The narrow interface between the application's behaviour and the desktop it runs on.
// Behaviour code sees only these types; the GTK backend (src/gtk) and the recording fake
// used by the unit tests implement it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "shell/window_geometry.hpp"

namespace velmo {

struct WindowSize {
    int width = 0;
    int height = 0;
};

struct WindowOptions {
    std::string label;
    std::string title;
    std::string url;
    WindowSize size;
    std::optional<WindowSize> min_size;
    bool visible = true;
    bool resizable = true;
    bool maximizable = true;
    bool decorated = true;
    bool centered = false;
    bool focused = false;
    // Value of the title-bar marker put on every page of the window; empty: no marker script.
    std::string titlebar_marker;
    // The window's navigation, new-window, page-load and capture-device hooks go to ShellEvents.
    bool policy_hooks = false;
    // The page's zoom level (1 is 100 %); set: the user may zoom it, and each request goes
    // to ShellEvents::zoom.
    std::optional<double> zoom;
    // The window offers the tray menu's items in a menu of its own, for desktops without a tray.
    bool window_menu = false;
    // What the window shows before its page paints ("#rrggbb"); empty: the toolkit's colour.
    std::string background;
    // A visible window appears once its page has loaded (within a second), so that its
    // first frame is its page.
    bool appears_with_page = false;
};

struct MenuItem {
    std::string id;  // empty for a separator
    std::string label;
    bool enabled = true;
    // Also in the menu of the windows created with window_menu.
    bool in_window_menu = true;
    bool separator() const { return id.empty(); }
};

struct TrayOptions {
    std::string id;
    std::string tooltip;
    std::vector<MenuItem> menu;
    bool with_icon = true;  // the default window icon, in its own colours
    // The item the desktop's quit shortcut chooses, in every window; empty: none.
    std::string quit_item;
};

enum class PrivacyPane { camera, screen, microphone };

// A desktop's settings program, by its desktop entry, and the arguments that open a pane.
struct SettingsProgram {
    std::string desktop_entry;  // e.g. "org.gnome.Settings.desktop"
    std::vector<std::string> arguments;
};

// The programs to try, in order; missing is the text to fail with when none is installed.
struct SettingsLaunch {
    std::vector<SettingsProgram> programs;
    std::string missing;
};

struct Notification {
    std::string title;
    std::string body;
    std::optional<std::string> image_path;
};

// The program a restart executes, with its argument list (the first is the program's name).
struct Relaunch {
    std::filesystem::path program;
    std::vector<std::string> arguments;
};

// The command-line option that starts the client without showing a window.
inline constexpr std::string_view BACKGROUND_OPTION = "--background";

// How this process was started.
struct LaunchOptions {
    // Show no window until the user asks for one (the tray, a second start, a link).
    bool background = false;
};

class Shell {
public:
    virtual ~Shell() = default;

    // Windows, found by label. Operations requested from a worker thread are carried out
    // on the event-loop thread.
    virtual Result<void> create_window(const WindowOptions& options) = 0;
    virtual bool has_window(std::string_view label) = 0;
    virtual Result<void> show_window(std::string_view label) = 0;
    virtual Result<void> hide_window(std::string_view label) = 0;
    virtual Result<void> unminimize_window(std::string_view label) = 0;
    virtual Result<void> focus_window(std::string_view label) = 0;
    virtual Result<void> close_window(std::string_view label) = 0;
    virtual Result<void> navigate_window(std::string_view label, std::string_view url) = 0;
    // The address the window's webview shows now. Answered directly when asked on the
    // event-loop thread (the policy hooks run there).
    virtual std::optional<std::string> window_url(std::string_view label) = 0;
    // The geometry the previous run left, applied to the windows created from now on
    // (or, for the labels the settings name, when apply_window_geometry is called).
    virtual void remember_window_geometry(WindowGeometries geometries) = 0;
    // Applies the remembered size, position, maximised and full-screen state.
    virtual Result<void> apply_window_geometry(std::string_view label) = 0;
    // The application's badge count; nullopt removes it.
    virtual Result<void> set_badge(std::string_view label, std::optional<std::uint32_t> count) = 0;

    // Tray icon with its menu; menu items are found by their id.
    virtual Result<void> create_tray(const TrayOptions& options) = 0;
    virtual bool has_tray(std::string_view id) = 0;
    virtual Result<void> set_tray_tooltip(std::string_view id, std::string_view text) = 0;
    virtual Result<void> set_menu_item(std::string_view item_id, std::string_view label, bool enabled) = 0;
    // Whether the desktop shows tray icons now (a host is registered with the tray watcher).
    virtual bool tray_host_present() = 0;

    // Shows one desktop notification attributed to the application. Never waits for the
    // desktop: displays are queued, a bounded number of them, and shown one at a time.
    virtual Result<void> show_notification(const Notification& notification) = 0;

    // Opens an address with the desktop's default handler; waits until it is launched.
    virtual Result<void> open_url(std::string_view url) = 0;
    // The desktops the session names in XDG_CURRENT_DESKTOP ("ubuntu:GNOME"); empty when unset.
    virtual std::string current_desktop() = 0;
    // Starts the first installed settings program with its arguments; never through a shell.
    virtual Result<void> launch_settings(const SettingsLaunch& launch) = 0;

    // Per-user folders named after the application identifier; nullopt when unresolvable.
    virtual std::optional<std::filesystem::path> config_dir() = 0;
    virtual std::optional<std::filesystem::path> cache_dir() = 0;

    // Asynchronous task runner: a pool of worker threads.
    virtual void spawn(std::function<void()> task) = 0;
    // Runs the task on the pool once the delay has passed; no thread waits meanwhile.
    virtual void spawn_after(std::chrono::milliseconds delay, std::function<void()> task) = 0;

    // Ends the event loop; the process exits with the status.
    virtual void exit(int status) = 0;
    // Ends the event loop as exit does, then replaces the process with the program.
    virtual void restart(const Relaunch& relaunch) = 0;
    // The arguments the process was started with, the program's name first.
    virtual std::vector<std::string> launch_arguments() = 0;
    // The options of the first start's command line; known before set-up runs.
    virtual LaunchOptions launch_options() = 0;
};

}  // namespace velmo
