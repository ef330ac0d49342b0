#pragma once

// A recording stand-in for the desktop and the task runner: every call is written as one
// text line, in order, and the answers are set by the test. A call on a window or tray
// that does not exist fails and writes nothing, as nothing happens on a desktop.

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/tasks.hpp"
#include "shell/shell.hpp"

namespace velmo::testing {

class FakeShell : public Shell, public Tasks {
public:
    // Calls made so far, e.g. "show_window main", "show_unread 3 TOOLTIP", "navigate_window main URL";
    // a window action is written "<action>_window <label>" ("apply_window_geometry main",
    // "show_view main/2", "end_page_process main"); a notice "set_view_notice VIEW TEXT LABEL ITEM"
    // or "clear_view_notice VIEW"; an exit with a relaunch is written "restart <program>".
    std::vector<std::string> calls() const;
    void clear_calls();
    // Calls whose line starts with the prefix.
    std::vector<std::string> calls_starting(std::string_view prefix) const;

    // Behaviour knobs.
    std::set<std::string> failing;  // operation names that fail, e.g. "create_window"
    bool run_tasks_inline = false;  // spawn runs the task at once instead of queueing it
    std::vector<std::function<void()>> queued_tasks;
    std::vector<std::function<void()>> delayed_tasks;
    std::vector<WindowOptions> windows;
    WindowGeometries remembered_geometry;
    std::vector<std::filesystem::path> trusted_authorities;
    std::map<std::string, std::string> window_urls;
    std::vector<TrayOptions> trays;
    // The views added beside the windows' first ones, by label, and the strip last set.
    std::map<std::string, ViewOptions> views;
    std::vector<ServerButton> strip;
    // Windows' first views emptied by remove_view, which add_view may take again.
    std::set<std::string> spare_views;
    bool tray_host = true;  // what tray_host_present answers
    bool maximized = false;  // what window_now answers of a window that exists
    std::vector<Notification> notifications;
    std::optional<int> exit_status;
    std::optional<Relaunch> relaunched;

    void run_queued_tasks();

    Result<void> create_window(const WindowOptions& request) override;
    Result<void> act_on_window(std::string_view label, WindowAction action) override;
    Result<void> navigate_window(std::string_view label, std::string_view url) override;
    WindowNow window_now(std::string_view label) override;
    Result<void> configure(StartSettings settings) override;
    Result<void> add_view(const ViewOptions& options) override;
    Result<void> remove_view(std::string_view label, std::string_view forget_origin) override;
    Result<void> set_server_strip(std::string_view window, std::vector<ServerButton> buttons) override;
    Result<void> set_view_notice(std::string_view view, std::optional<ViewNotice> notice) override;
    Result<void> set_view_zoom(std::string_view label, double level) override;
    Result<void> show_unread(std::uint32_t count, std::string_view tooltip) override;
    Result<void> create_tray(const TrayOptions& request) override;
    Result<void> set_menu_item(const MenuItem& item) override;
    bool tray_host_present() override;
    Result<void> show_notification(const Notification& notification) override;
    Result<void> open_url(std::string_view url) override;
    Result<void> open_privacy_settings(PrivacyPane pane) override;
    void exit(int status, std::optional<Relaunch> relaunch) override;

    void spawn(std::function<void()> task) override;
    // Runs the work at once, as a loop with nothing else to do would; not recorded.
    void post(std::function<void()> work) override;
    // Recorded with its delay ("post_after 700") and kept in delayed_tasks; never run by itself.
    void post_after(std::chrono::milliseconds delay, std::function<void()> work) override;

private:
    // Writes the line; the call fails when its operation is among the failing ones.
    Result<void> record(std::string op, std::string line);
    // Writes the line of a call that cannot fail.
    void note(std::string line);

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

}  // namespace velmo::testing
