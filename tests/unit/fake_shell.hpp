#pragma once

// A recording stand-in for the desktop: every Shell call is written as one text line, in
// order, and the answers are set by the test.

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "shell/shell.hpp"

namespace velmo::testing {

class FakeShell : public Shell {
public:
    // Calls made so far, e.g. "show_window main", "set_badge main 3", "navigate_window main URL".
    std::vector<std::string> calls() const;
    void clear_calls();
    // Calls whose line starts with the prefix.
    std::vector<std::string> calls_starting(std::string_view prefix) const;

    // Behaviour knobs.
    std::set<std::string> failing;  // operation names that fail, e.g. "create_window"
    std::optional<std::filesystem::path> config_folder;
    std::optional<std::filesystem::path> cache_folder;
    bool run_tasks_inline = false;  // spawn runs the task at once instead of queueing it
    std::vector<std::function<void()>> queued_tasks;
    std::vector<std::function<void()>> delayed_tasks;
    std::vector<WindowOptions> windows;
    WindowGeometries remembered_geometry;
    std::map<std::string, std::string> window_urls;
    std::vector<TrayOptions> trays;
    bool tray_host = true;  // what tray_host_present answers
    std::vector<Notification> notifications;
    std::optional<int> exit_status;
    std::vector<std::string> arguments{"velmo"};
    std::optional<Relaunch> relaunched;
    LaunchOptions launch;
    std::string desktop = "GNOME";  // what current_desktop answers

    void run_queued_tasks();

    Result<void> create_window(const WindowOptions& request) override;
    bool has_window(std::string_view label) override;
    Result<void> show_window(std::string_view label) override;
    Result<void> hide_window(std::string_view label) override;
    Result<void> unminimize_window(std::string_view label) override;
    Result<void> focus_window(std::string_view label) override;
    Result<void> close_window(std::string_view label) override;
    Result<void> navigate_window(std::string_view label, std::string_view url) override;
    std::optional<std::string> window_url(std::string_view label) override;
    void remember_window_geometry(WindowGeometries geometries) override;
    Result<void> apply_window_geometry(std::string_view label) override;
    Result<void> set_badge(std::string_view label, std::optional<std::uint32_t> count) override;
    Result<void> create_tray(const TrayOptions& request) override;
    bool has_tray(std::string_view id) override;
    Result<void> set_tray_tooltip(std::string_view id, std::string_view text) override;
    Result<void> set_menu_item(std::string_view item_id, std::string_view label, bool enabled) override;
    bool tray_host_present() override;
    Result<void> show_notification(const Notification& notification) override;
    Result<void> open_url(std::string_view url) override;
    std::string current_desktop() override;
    Result<void> launch_settings(const SettingsLaunch& launch) override;
    std::optional<std::filesystem::path> config_dir() override;
    std::optional<std::filesystem::path> cache_dir() override;
    void spawn(std::function<void()> task) override;
    // Recorded with its delay and kept in delayed_tasks; never run by itself.
    void spawn_after(std::chrono::milliseconds delay, std::function<void()> task) override;
    void exit(int status) override;
    void restart(const Relaunch& relaunch) override;
    std::vector<std::string> launch_arguments() override;
    LaunchOptions launch_options() override;

private:
    // Writes the line; the call fails when its operation is among the failing ones.
    Result<void> record(std::string op, std::string line);
    // Writes the line of a call that cannot fail.
    void note(std::string line);

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

}  // namespace velmo::testing
