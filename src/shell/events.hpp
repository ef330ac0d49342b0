#pragma once

// What the shell reports to the application. Every method is called on the event-loop
// thread unless its comment says otherwise.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "shell/context_menu.hpp"
#include "shell/downloads.hpp"
#include "shell/window_geometry.hpp"

namespace velmo {

enum class NavigationDecision { allow, refuse };
enum class MediaKind { microphone, camera, display, other };
enum class MediaDecision { grant, ask_user };
enum class ZoomRequest { in, out, reset };
// Why a window's page could not be loaded, in the terms the user can act on.
enum class LoadFailure { name_not_resolved, refused, timed_out, tls, network, other };
enum class TrayClick { left_up, left_down, right, middle, double_click, enter, move, leave };

// A page's request for capture devices, and the answer: granted, or the origin to name
// when the user is asked.
struct MediaRequest {
    std::vector<MediaKind> kinds;
    std::string page_url;  // the address the window shows
};

struct MediaAnswer {
    MediaDecision decision = MediaDecision::ask_user;
    std::string origin;
};

// One message of a page's bridge object, as the web process sent it. The addresses and
// the origin are taken from the engine, never from the page: the calling frame's document
// now, the document the bridge object was installed in, and the calling document's
// security origin ("null" when opaque). view_url is the window's top document as the UI
// process itself knows it, whatever the web process claims.
struct PageMessage {
    std::string window_label;
    std::string kind;
    std::string name;
    std::string args_json;
    std::string frame_url;
    std::string installed_url;
    std::string frame_origin;
    std::string view_url;
};

// The answer to a page: whether the promise resolves, and its value or rejection text.
struct Reply {
    bool ok = true;
    nlohmann::ordered_json value;
};

// The window that shows the calling page.
class WindowControl {
public:
    virtual ~WindowControl() = default;
    virtual void start_dragging() = 0;
    virtual void toggle_maximize() = 0;
    virtual void minimize() = 0;
    virtual bool is_maximized() = 0;
    virtual void close() = 0;
};

class ShellEvents {
public:
    virtual ~ShellEvents() = default;

    // Once, when the event loop is ready and before any window exists; a failure is fatal.
    virtual Result<void> setup() = 0;
    // A window asks to close; true cancels the close (the application handled it).
    virtual bool close_requested(std::string_view label) = 0;
    // The user activates the running application again.
    virtual void reopen() = 0;
    // Once, as the run ends: the geometry of the windows to remember for the next run.
    virtual void exiting(const WindowGeometries& geometries) = 0;

    // Hooks of windows created with policy_hooks.
    virtual NavigationDecision navigation(std::string_view url) = 0;
    virtual void new_window(std::string_view url) = 0;
    virtual void page_load(bool finished, std::string_view url) = 0;
    // The window's top document could not be loaded; the page_load that finishes the load
    // follows. A navigation that was refused or interrupted by another is no failure.
    // True when the application shows a page of its own about it (the engine then shows none).
    virtual bool page_load_failed(std::string_view url, LoadFailure failure) = 0;
    virtual MediaAnswer media_request(const MediaRequest& request) = 0;
    // The user zooms a window created with a zoom level; returns the level to show.
    virtual double zoom(std::string_view label, ZoomRequest request, double current) = 0;

    virtual void tray_menu(std::string_view id) = 0;
    virtual void tray_click(TrayClick click) = 0;

    // A second start handed its arguments over. Runs on a worker thread.
    virtual void second_instance(std::vector<std::string> args, std::string cwd) = 0;
    // Links of the application's scheme delivered while it runs, as a JSON array of strings.
    virtual void link_event(std::string_view payload) = 0;

    // A message of a page's bridge object; window operations act on window.
    virtual Reply page_message(const PageMessage& message, WindowControl& window) = 0;

    // A download is about to write a file; nothing is written before the answer.
    virtual DownloadAnswer download(const DownloadRequest& request) = 0;
    // A download the user accepted has been written completely to path.
    virtual void download_finished(std::string_view path) = 0;
    // The items of the menu a right click opens in a window created with policy_hooks.
    virtual ContextMenuItems context_menu(const ContextMenuTarget& target) = 0;
};

}  // namespace velmo
