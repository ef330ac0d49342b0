#pragma once

// The narrow interface between the application's behaviour and the desktop it runs on.
// Behaviour code sees only these types; the engine backend (src/webkitgtk, on the desktop
// services of src/desktop) and the recording fake used by the unit tests implement it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "shell/policy.hpp"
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
    // The window's navigation, new-window, page-load and permission hooks go to ShellEvents.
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
    // In the tray's menu. A window-only item (TrayOptions::window_only_items) joins it, after
    // the item it is paired with, once set_menu_item sets this; it never leaves it again.
    bool in_tray = true;
    bool separator() const { return id.empty(); }
};

struct TrayOptions {
    std::string tooltip;
    std::vector<MenuItem> menu;
    bool with_icon = true;  // the default window icon, in its own colours
    // The item the desktop's quit shortcut chooses, in every window; empty: none.
    std::string quit_item;
    // Items of the windows' own menus only, each after the item with the id it is paired with.
    std::vector<std::pair<std::string, MenuItem>> window_only_items;
};

enum class PrivacyPane { camera, screen, microphone };

// What a notification's button does with a file the user saved: opens it with the desktop's
// default program for it, or shows it selected in the desktop's file manager.
enum class FileAction { open, show_in_folder };

struct NotificationButton {
    std::string label;
    FileAction action = FileAction::open;
    std::filesystem::path file;
};

struct Notification {
    std::string title;
    std::string body;
    std::optional<std::string> image_path;
    // Buttons besides the click on the notification itself, shown where the desktop's
    // notifications can carry them (and left out where they cannot).
    std::vector<NotificationButton> buttons;
    // A click on the notification activates the application again (ShellEvents::reopen),
    // then chooses this menu item (ShellEvents::item_chosen); empty: only the former.
    std::string click_item;
};

// A web view of its own (its own web process) beside the first one in a window created
// with policy_hooks: one per server the client keeps open. It gets the window's hooks,
// bridge and settings, and is found by its label wherever a window's is taken.
struct ViewOptions {
    std::string label;
    std::string window;
    std::string url;
    // The page's zoom level, as WindowOptions::zoom.
    std::optional<double> zoom;
};

// One button of the strip of servers along the left edge of a window with several views.
struct ServerButton {
    // The view the button stands for; it shows the view's icon once the engine has one.
    std::string view;
    // Shown in place of the icon until then, on the colour ("#rrggbb").
    std::string initial;
    std::string colour;
    std::string tooltip;
    // What a screen reader says for the button.
    std::string accessible_name;
    // The unread count on the button; none at 0.
    std::uint32_t count = 0;
    bool shown = false;
    // The item a click chooses (through ShellEvents::item_chosen).
    std::string item;
    // The button's context menu.
    std::vector<MenuItem> menu;
    // The menu item that is chosen only after the user confirms the question.
    std::string confirmed_item;
    std::string question_title;
    std::string question;
    std::string confirm_label;
    std::string cancel_label;
};

// The items the keys of a window with a strip of servers choose: Ctrl+1 to Ctrl+9 the
// prefix and the position from 1, Ctrl+Tab and Ctrl+Shift+Tab the next and the previous.
inline constexpr std::string_view SHOW_SERVER_ITEM_PREFIX = "show-server-";
inline constexpr std::string_view NEXT_SERVER_ITEM = "next-server";
inline constexpr std::string_view PREVIOUS_SERVER_ITEM = "previous-server";

// The program a restart executes, with its argument list (the first is the program's name).
struct Relaunch {
    std::filesystem::path program;
    std::vector<std::string> arguments;
};

// The command-line option that starts the client without showing a window.
inline constexpr std::string_view BACKGROUND_OPTION = "--background";
// The command-line option that shows the server's pages even where the web processes
// cannot be sandboxed.
inline constexpr std::string_view WITHOUT_SANDBOX_OPTION = "--without-sandbox";

// How this process was started.
struct LaunchOptions {
    // Show no window until the user asks for one (the tray, a second start, a link).
    bool background = false;
};

// What the desktop tells once, before set-up, and what stays true for the whole run.
struct StartFacts {
    // Per-user folders named after the application identifier; nullopt when unresolvable.
    std::optional<std::filesystem::path> config_dir;
    std::optional<std::filesystem::path> cache_dir;
    // The arguments the process was started with, the program's name first.
    std::vector<std::string> arguments;
    // The options of the first start's command line.
    LaunchOptions options;
    // Why the web processes cannot run sandboxed here, unless the user chose to run
    // without the sandbox; nullopt when they are sandboxed (or the user chose so).
    std::optional<std::string> sandbox_unavailable;
    // The system-wide policy; the core reads it at set-up, before anything is shown.
    Policy policy;
    // How long a shown page's process may go without answering before the client offers to
    // reload it; nullopt: the client's own time. Only the end-to-end tests shorten it.
    std::optional<std::chrono::milliseconds> unresponsive_patience;
};

// What the core settles once, at set-up, before the first window: the counterpart of StartFacts.
struct StartSettings {
    // PEM files of certificate authorities that certify servers of the pages besides the
    // system's store.
    std::vector<std::filesystem::path> authorities;
    // The geometry the previous run left, applied to the windows created from now on (or,
    // for the labels ShellSettings names, on WindowAction::apply_geometry).
    WindowGeometries geometries;
};

// What a window shows now.
struct WindowNow {
    // The address of the page in the window's (or the view's) webview; nullopt when it has none.
    std::optional<std::string> url;
    bool maximized = false;
};

// What can be done to a window, by the client or by a page in it.
enum class WindowAction {
    show,
    hide,
    unminimize,
    focus,
    // Destroys the window without asking anyone.
    close,
    // As the window's close button does: the application is asked first. Carried out once
    // the current event has been handled, so a page's answer leaves before its view goes.
    ask_to_close,
    minimize,
    toggle_maximize,
    // Follows the pointer with the window until the button is released; only while a
    // button is held.
    start_dragging,
    // Applies the remembered size, position, maximised and full-screen state.
    apply_geometry,
    // Stops the load in progress, if any; the page on screen stays.
    stop_loading,
    // Puts the view (ViewOptions::label) in the place of the one its window shows.
    show_view,
    // Ends the process the view's page runs in, as one that stopped answering needs before
    // its page can load again; ShellEvents::view_process_ended follows.
    end_page_process,
};

// A bar over a view's page, with one button that chooses the item (ShellEvents::item_chosen).
// It is shown while its view is, and never takes the focus from the page.
struct ViewNotice {
    std::string text;
    std::string button_label;
    std::string item;
};

class Shell {
public:
    virtual ~Shell() = default;

    // Called on the event-loop thread only, except where a comment says otherwise; a call
    // from another thread fails (or answers nothing) and is logged.

    // Windows, found by label; an operation on a window that does not exist fails.
    virtual Result<void> create_window(const WindowOptions& options) = 0;
    virtual Result<void> act_on_window(std::string_view label, WindowAction action) = 0;
    virtual Result<void> navigate_window(std::string_view label, std::string_view url) = 0;
    // What the window or view shows now; a window or view that does not exist shows nothing.
    virtual WindowNow window_now(std::string_view label) = 0;
    // Once, during set-up, before the first window is created.
    virtual Result<void> configure(StartSettings settings) = 0;

    // Views of their own in a window (ViewOptions), shown with WindowAction::show_view.
    // Removing one destroys it and, with an origin, the engine's cookies and site data of
    // that origin's host; the window's first view is emptied and kept for the next.
    virtual Result<void> add_view(const ViewOptions& options) = 0;
    virtual Result<void> remove_view(std::string_view label, std::string_view forget_origin) = 0;
    // The strip of servers along the window's left edge; no buttons: no strip.
    virtual Result<void> set_server_strip(std::string_view window, std::vector<ServerButton> buttons) = 0;
    // The notice over the view's page (a window's label names its first view); none: no notice.
    virtual Result<void> set_view_notice(std::string_view view, std::optional<ViewNotice> notice) = 0;
    // The zoom level of a view created with one (WindowOptions::zoom, ViewOptions::zoom);
    // the window's label names its first view.
    virtual Result<void> set_view_zoom(std::string_view label, double level) = 0;

    // The unread count: the application's badge on the launcher and a mark on the tray icon
    // that asks for the user's attention (neither at 0), with the tray icon's tooltip. The
    // badge is shown also where there is no tray.
    virtual Result<void> show_unread(std::uint32_t count, std::string_view tooltip) = 0;
    // The one tray icon with its menu; menu items are found by their id.
    virtual Result<void> create_tray(const TrayOptions& options) = 0;
    // Changes the label, the state and the place of the item with the id (MenuItem::in_tray).
    virtual Result<void> set_menu_item(const MenuItem& item) = 0;
    // Whether the desktop shows tray icons now (a host is registered with the tray watcher).
    virtual bool tray_host_present() = 0;
    // Shows one desktop notification attributed to the application. Never waits for the
    // desktop: displays are queued, a bounded number of them, and shown one at a time. The
    // pages' own notifications (the web's Notification API), where ShellEvents::permission
    // allows them, go through the same display.
    virtual Result<void> show_notification(const Notification& notification) = 0;
    // Opens an address with the desktop's default handler; waits until it is launched.
    virtual Result<void> open_url(std::string_view url) = 0;
    // Opens the desktop's own settings where the user allows or refuses the device.
    virtual Result<void> open_privacy_settings(PrivacyPane pane) = 0;

    // Ends the event loop; the process exits with the status, or, with a relaunch, is
    // replaced by the program.
    virtual void exit(int status, std::optional<Relaunch> relaunch) = 0;
};

}  // namespace velmo
