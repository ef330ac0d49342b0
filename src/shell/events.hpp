#pragma once

// What the shell reports to the application. Every method is called on the event-loop
// thread unless its comment says otherwise.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace velmo {

enum class NavigationDecision { allow, refuse };
enum class MediaKind { microphone, camera, display, other };
enum class MediaDecision { grant, ask_user };
enum class TrayClick { left_up, left_down, right, middle, double_click, enter, move, leave };

// One call from a page, with the caller as the web engine knows it.
struct Call {
    std::string command;
    nlohmann::json args = nlohmann::json::object();
    std::string window_label;
    std::string frame_url;  // address of the calling frame's document
};

struct Reply {
    bool ok = true;
    nlohmann::ordered_json value;  // the result, or the rejection text as a JSON string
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

    // Hooks of windows created with policy_hooks.
    virtual NavigationDecision navigation(std::string_view url) = 0;
    virtual void new_window(std::string_view url) = 0;
    virtual void page_load(bool finished, std::string_view url) = 0;
    virtual MediaDecision media_request(MediaKind kind) = 0;

    virtual void tray_menu(std::string_view id) = 0;
    virtual void tray_click(TrayClick click) = 0;

    // A second start handed its arguments over. Runs on a worker thread.
    virtual void second_instance(std::vector<std::string> args, std::string cwd) = 0;
    // Links of the application's scheme delivered while it runs, as a JSON array of strings.
    virtual void link_event(std::string_view payload) = 0;

    // A page call that passed the grant check. nullopt: no command of that name.
    virtual std::optional<Reply> command(const Call& call) = 0;
};

}  // namespace velmo
