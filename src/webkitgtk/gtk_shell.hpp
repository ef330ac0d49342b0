/*
 * run connects the GApplication signals and spins the loop; the first command line, activation or
 * open request to arrive calls start, which builds the bus-dependent services and then runs the
 * application's set-up. Most calls on windows and tray are carried to the loop thread through
 * loop_. exit ends the loop, after which finish closes everything down and run either returns a
 * status or replaces the process.
 */
#pragma once

// The desktop backend: a GtkApplication (one running copy per user session) with
// WebKitGTK windows, the tray, the launcher badge, notifications and the geometry store.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "base/guarded.hpp"
#include "webkitgtk/colour_scheme.hpp"
#include "webkitgtk/dark_menus.hpp"
#include "desktop/gobject_ptr.hpp"
#include "desktop/loop_thread.hpp"
#include "desktop/network_watch.hpp"
#include "desktop/notification_service.hpp"
#include "desktop/session_bus.hpp"
#include "desktop/tray.hpp"
#include "webkitgtk/web_notifications.hpp"
#include "webkitgtk/window_state.hpp"
#include "webkitgtk/windows.hpp"
#include "shell/platform.hpp"

namespace velmo::webkitgtk {

class GtkShell final : public PlatformShell {
public:
    // gtk_init_check has succeeded.
    GtkShell(const Config& config, const ShellSettings& settings, std::vector<std::string> arguments);
    // The windows go first, as they hold a plain pointer to web_notifications_.
    ~GtkShell() override;

    // Returns 1 when set-up failed, the running copy's answer for a second start, otherwise the
    // status given to exit. A successful restart never returns.
    int run(ShellEvents& events) override;
    void post(std::function<void()> work) override;
    void post_after(std::chrono::milliseconds delay, std::function<void()> work) override;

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
    // A count of 0 is sent as no badge. While the bus has yet to answer, the badge is queued and
    // counts as sent.
    Result<void> show_unread(std::uint32_t count, std::string_view tooltip) override;
    Result<void> create_tray(const TrayOptions& request) override;
    Result<void> set_menu_item(const MenuItem& item) override;
    bool tray_host_present() override;
    Result<void> show_notification(const Notification& notification) override;

    Result<void> open_url(std::string_view url) override;
    Result<void> open_privacy_settings(PrivacyPane pane) override;
    // A relaunch once stored stays: a later exit without one changes the status alone.
    void exit(int status, std::optional<Relaunch> relaunch) override;

private:
    // Fails until start has made the tray.
    Result<void> on_tray(std::function<Result<void>(desktop::Tray&)> work);
    // Marks started_ before anything else; on failure it quits the application instead of holding
    // it.
    void start();
    void quit_loop();
    // Reports the geometry before the windows close, and closes loop_ ahead of them.
    void finish();
    // Returns only if execv fails.
    void restart_into(Relaunch relaunch) const;
    static gint on_command_line(GApplication* app, GApplicationCommandLine* command_line, gpointer self);
    static void on_activate(GApplication* app, gpointer self);
    static void on_open(GApplication* app, GFile** files, gint count, gchar* hint, gpointer self);
    // Keeps its source installed, so that finish can remove it by id.
    static gboolean on_quit_signal(gpointer self);

    // Held by reference: the caller's Config must outlive the shell.
    const Config& config_;
    ShellSettings settings_;
    // Declared ahead of web_context_, whose making uses sandbox_unavailable; windows_ in turn
    // needs web_context_ and geometry_.
    StartFacts facts_;  // complete before set-up, read-only afterwards
    desktop::LoopThread loop_;
    WindowStateStore geometry_;
    desktop::GObjectPtr<WebKitWebContext> web_context_;
    std::unique_ptr<Windows> windows_;
    // Made as the loop starts, kept until the shell is gone.
    std::unique_ptr<desktop::SessionBus> session_bus_;
    std::string launcher_uri_;
    std::unique_ptr<desktop::Tray> tray_;
    std::unique_ptr<desktop::NotificationService> notifications_;
    std::unique_ptr<WebNotifications> web_notifications_;
    std::unique_ptr<ColourScheme> colour_scheme_;
    std::unique_ptr<DarkMenus> dark_menus_;
    std::unique_ptr<desktop::NetworkWatch> network_watch_;
    desktop::GObjectPtr<GtkApplication> application_;
    // Not owned; null until run.
    ShellEvents* events_ = nullptr;
    // Still false after the loop when another copy took the command line.
    bool started_ = false;
    bool setup_failed_ = false;
    std::atomic<int> exit_status_{0};
    // Set by exit from any thread, read once the event loop has ended.
    Guarded<std::optional<Relaunch>> relaunch_;
    std::vector<guint> signal_sources_;
};

}  // namespace velmo::webkitgtk
