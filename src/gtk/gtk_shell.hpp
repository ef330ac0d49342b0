/*
 * Declares the object that joins the program to GTK: run gives its thread to the event loop until
 * exit or restart asks it to stop, and other code makes its requests through the remaining public
 * calls. Those for windows, tray and menu reach windows_ and presence_ through loop_, while
 * spawned work goes to tasks_. The private static callbacks receive the shell as their data
 * pointer and lead into start, hand_over, deliver_links or exit.
 */
#pragma once

// The desktop backend: a GtkApplication (one running copy per user session) with
// WebKitGTK windows, the tray and notifications, the geometry store and a task runner.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "base/guarded.hpp"
#include "gtk/colour_scheme.hpp"
#include "gtk/gobject_ptr.hpp"
#include "gtk/loop_thread.hpp"
#include "gtk/presence.hpp"
#include "gtk/task_runner.hpp"
#include "gtk/window_state.hpp"
#include "gtk/windows.hpp"
#include "shell/platform.hpp"

namespace velmo::gtk {

class GtkShell final : public PlatformShell {
public:
    // gtk_init_check has succeeded.
    GtkShell(const Config& config, const ShellSettings& settings, std::vector<std::string> arguments);
    ~GtkShell() override;

    int run(ShellEvents& events) override;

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
    void spawn_after(std::chrono::milliseconds delay, std::function<void()> task) override;
    // May be called off the loop; it only asks the loop to end, and run returns later.
    void exit(int status) override;
    void restart(const Relaunch& relaunch) override;
    std::vector<std::string> launch_arguments() override;
    LaunchOptions launch_options() override;

private:
    bool has(Facility facility) const;
    GApplicationFlags application_flags() const;
    Result<void> on_presence(std::function<Result<void>(Presence&)> work);
    void start();
    void hand_over(GApplicationCommandLine* command_line);
    void deliver_links(const std::vector<std::string>& links);
    void quit_loop();
    void finish();
    void restart_into(Relaunch relaunch) const;
    static gint on_command_line(GApplication* app, GApplicationCommandLine* command_line, gpointer self);
    static void on_activate(GApplication* app, gpointer self);
    static void on_open(GApplication* app, GFile** files, gint count, gchar* hint, gpointer self);
    static gboolean on_quit_signal(gpointer self);

    // Kept by reference, so it must outlive the shell; settings_ is a copy.
    const Config& config_;
    ShellSettings settings_;
    std::vector<std::string> arguments_;
    LaunchOptions launch_options_;  // set before set-up, read-only afterwards
    LoopThread loop_;
    TaskRunner tasks_;
    // Declared before windows_, as is web_context_: members are built in this order, and the
    // windows take both.
    WindowStateStore geometry_;
    GObjectPtr<WebKitWebContext> web_context_;
    std::unique_ptr<Windows> windows_;
    // Null until start, then kept until the destructor, since show_notification uses it on the
    // caller's thread.
    std::unique_ptr<Presence> presence_;
    std::unique_ptr<ColourScheme> colour_scheme_;
    GObjectPtr<GtkApplication> application_;
    // Not owned. Null until run sets it, before any handler is connected; tasks from hand_over use
    // it too, so it must outlive them.
    ShellEvents* events_ = nullptr;
    // Set by the first request and never cleared. Still false after the loop ends, it marks a
    // start that only passed its request to the running copy.
    bool started_ = false;
    bool setup_failed_ = false;
    // Atomic because exit may write it on another thread than the one run reads it on.
    std::atomic<int> exit_status_{0};
    // Set by restart from any thread, read once the event loop has ended.
    Guarded<std::optional<Relaunch>> relaunch_;
    // Sources for SIGTERM and SIGINT, removed by finish once the loop has ended.
    std::vector<guint> signal_sources_;
};

}  // namespace velmo::gtk
