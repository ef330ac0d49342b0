#include "webkitgtk/gtk_shell.hpp"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <glib-unix.h>
#include <unistd.h>

#include "base/dropped_failure.hpp"
#include "base/log.hpp"
#include "desktop/callback_guard.hpp"
#include "desktop/command_line.hpp"
#include "desktop/desktop.hpp"
#include "desktop/file_actions.hpp"
#include "webkitgtk/downloads.hpp"
#include "webkitgtk/extra_authorities.hpp"
#include "desktop/launch_options.hpp"
#include "desktop/launcher_entry.hpp"
#include "desktop/settings_programs.hpp"
#include "webkitgtk/web_context.hpp"

namespace velmo::webkitgtk {
namespace {

constexpr const char* FAILED_TO_START = "failed to start Velmo";
constexpr const char* NOT_RUNNING = "the event loop is not running";
constexpr const char* NO_SESSION_BUS = "there is no session bus";
constexpr std::string_view SERVICE_OPTION = "--gapplication-service";
constexpr std::string_view DESKTOP_FILE_SUFFIX = ".desktop";
constexpr const char* UNSANDBOXED_BY_CHOICE =
    "warning: --without-sandbox: the server's pages run without the sandbox that keeps them away from your files";
// Arguments reach the running copy as a command line; links the desktop opens arrive
// through org.freedesktop.Application.Open as the open signal.
constexpr auto APPLICATION_FLAGS =
    static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE | G_APPLICATION_HANDLES_OPEN);

// The themed name where the application's icon is installed; empty where only the pixels
// serve (as when run from an unpacked bundle).
std::string installed_icon_name(std::string_view identifier) {
    std::string name(identifier);
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    return theme != nullptr && gtk_icon_theme_has_icon(theme, name.c_str()) ? name : std::string();
}

std::vector<char*> c_arguments(std::vector<std::string>& arguments) {
    std::vector<char*> pointers;
    for (auto& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return pointers;
}

std::vector<std::string> command_line_arguments(GApplicationCommandLine* command_line) {
    int count = 0;
    g_auto(GStrv) raw = g_application_command_line_get_arguments(command_line, &count);
    return std::vector<std::string>(raw, raw + count);
}

}  // namespace

GtkShell::GtkShell(const Config& config, const ShellSettings& settings, std::vector<std::string> arguments)
    : config_(config),
      settings_(settings),
      facts_{.config_dir = desktop::user_config_dir(config.identifier),
             .cache_dir = desktop::user_cache_dir(config.identifier),
             .arguments = std::move(arguments),
             .unresponsive_patience = desktop::unresponsive_patience_for_tests()},
      geometry_(settings.window_state.never_remembered, settings.window_state.applied_on_reveal),
      // Without a private place the engine keeps its data in memory only.
      web_context_(make_web_context(desktop::private_folder(desktop::user_data_dir(config.identifier)),
                                    desktop::private_folder(desktop::user_cache_dir(config.identifier)), facts_.sandbox_unavailable)),
      windows_(std::make_unique<Windows>(web_context_.get(), geometry_)) {
    desktop::private_folder(desktop::user_config_dir(config.identifier));
    // The option is read here, before anything parses the command line: the engine must
    // know before its first web process starts.
    const auto& given = facts_.arguments;
    if (facts_.sandbox_unavailable &&
        std::find(given.begin(), given.end(), WITHOUT_SANDBOX_OPTION) != given.end()) {
        log_line(UNSANDBOXED_BY_CHOICE);
        facts_.sandbox_unavailable.reset();
    }
    application_ = desktop::adopt(gtk_application_new(std::string(config.identifier).c_str(), APPLICATION_FLAGS));
    desktop::add_command_options(G_APPLICATION(application_.get()), settings.options);
    // Lets the desktop session end the application through the same exit path as Quit.
    g_object_set(application_.get(), "register-session", TRUE, nullptr);
}

GtkShell::~GtkShell() {
    windows_.reset();
    web_notifications_.reset();
    tray_.reset();
}

int GtkShell::run(ShellEvents& events) {
    events_ = &events;
    windows_->set_events(events);
    watch_downloads(web_context_.get(), events);
    loop_.bind();
    g_signal_connect(application_.get(), "command-line", G_CALLBACK(on_command_line), this);
    g_signal_connect(application_.get(), "activate", G_CALLBACK(on_activate), this);
    g_signal_connect(application_.get(), "open", G_CALLBACK(on_open), this);
    for (const int signal_number : {SIGTERM, SIGINT}) {
        signal_sources_.push_back(g_unix_signal_add(signal_number, on_quit_signal, this));
    }
    auto arguments = facts_.arguments;
    auto argv = c_arguments(arguments);
    const int status = g_application_run(G_APPLICATION(application_.get()), static_cast<int>(arguments.size()),
                                         argv.data());
    finish();
    if (setup_failed_) return 1;
    // A second start ends here with the status the running copy answered.
    if (!started_) return status;
    if (auto relaunch = relaunch_.get()) restart_into(*relaunch);
    return exit_status_;
}

void GtkShell::finish() {
    for (const guint source : signal_sources_) g_source_remove(source);
    signal_sources_.clear();
    if (started_ && !setup_failed_) {
        desktop::guard_callback([&] { events_->exiting(geometry_.current()); });
    }
    loop_.close();
    windows_->close_all();
    colour_scheme_.reset();
    dark_menus_.reset();
    network_watch_.reset();
}

gint GtkShell::on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    desktop::guard_callback([&] {
        const bool remote = g_application_command_line_get_is_remote(command_line);
        if (!self->started_ && !remote) self->facts_.options = desktop::launch_options_of(command_line);
        // A copy started by D-Bus activation runs set-up on its first request, whichever it is.
        if (!self->started_) self->start();
        if (self->setup_failed_) return;
        auto arguments = command_line_arguments(command_line);
        if (remote) {
            desktop::restore_launch_options(command_line, arguments);
            self->events_->links(std::move(arguments), LinkRoad::second_start);
        } else {
            // Links given to the first start reach the application once set-up is done.
            self->events_->links(std::move(arguments), LinkRoad::first_start);
        }
    });
    return 0;
}

void GtkShell::on_open(GApplication*, GFile** files, gint count, gchar*, gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    desktop::guard_callback([&] {
        if (!self->started_) self->start();
        if (self->setup_failed_) return;
        std::vector<std::string> links;
        for (gint i = 0; i < count; ++i) {
            g_autofree char* uri = g_file_get_uri(files[i]);
            if (uri != nullptr) links.emplace_back(uri);
        }
        if (!links.empty()) self->events_->links(std::move(links), LinkRoad::open_request);
    });
}

void GtkShell::start() {
    started_ = true;
    session_bus_ = std::make_unique<desktop::SessionBus>();
    launcher_uri_ = desktop::launcher_app_uri(std::string(config_.identifier).append(DESKTOP_FILE_SUFFIX));
    tray_ = std::make_unique<desktop::Tray>(config_, *events_, installed_icon_name(config_.identifier), *session_bus_);
    // A click on a notification brings the application forward, as activating it again does.
    notifications_ = std::make_unique<desktop::NotificationService>(
        config_.product_name, config_.identifier,
        [this] { loop_.post([this] { desktop::guard_callback([&] { events_->reopen(); }); }); },
        [this](FileAction action, const std::filesystem::path& file) {
            loop_.post([this, action, file] { desktop::carry_out(action, file, *session_bus_); });
        });
    web_notifications_ = std::make_unique<WebNotifications>(web_context_.get(), *notifications_, loop_);
    windows_->set_web_notifications(web_notifications_.get());
    colour_scheme_ =
        std::make_unique<ColourScheme>(g_application_get_dbus_connection(G_APPLICATION(application_.get())));
    dark_menus_ = std::make_unique<DarkMenus>();
    // A set-up that throws fails like one that reports a failure.
    Result<void> ready = fail("set-up failed unexpectedly");
    try {
        ready = events_->setup(facts_);
    } catch (const std::exception& error) {
        ready = fail(error.what());
    } catch (...) {
    }
    if (!ready) {
        log_line(std::string(FAILED_TO_START) + ": " + ready.error());
        setup_failed_ = true;
        g_application_quit(G_APPLICATION(application_.get()));
        return;
    }
    network_watch_ = std::make_unique<desktop::NetworkWatch>([this] { events_->network_back(); });
    // Hidden windows must not end the run; only an exit request does.
    g_application_hold(G_APPLICATION(application_.get()));
}

void GtkShell::on_activate(GApplication*, gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    desktop::guard_callback([&] {
        // The desktop launches an activatable entry by activating it over D-Bus.
        if (!self->started_) {
            self->start();
        } else if (!self->setup_failed_) {
            self->events_->reopen();
        }
    });
}

gboolean GtkShell::on_quit_signal(gpointer data) {
    static_cast<GtkShell*>(data)->exit(0, std::nullopt);
    return G_SOURCE_CONTINUE;
}

void GtkShell::quit_loop() { g_application_quit(G_APPLICATION(application_.get())); }

void GtkShell::exit(int status, std::optional<Relaunch> relaunch) {
    if (relaunch) relaunch_.set(std::move(relaunch));
    exit_status_ = status;
    if (loop_.on_loop()) {
        quit_loop();
    } else {
        loop_.post([this] { quit_loop(); });
    }
}

void GtkShell::restart_into(Relaunch relaunch) const {
    // The new process must find the application's bus name free, or it would hand its
    // start over to this one, which is ending. The bus answers ReleaseName only once the
    // name is gone.
    GDBusConnection* bus = session_bus_ ? session_bus_->now() : nullptr;
    if (bus != nullptr) {
        g_autoptr(GVariant) released = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
            g_variant_new("(s)", std::string(config_.identifier).c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
            nullptr, nullptr);
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
    }
    // A copy started by D-Bus activation restarts as an ordinary start: as a service it
    // would wait for a request that never comes.
    std::erase(relaunch.arguments, std::string(SERVICE_OPTION));
    auto argv = c_arguments(relaunch.arguments);
    execv(relaunch.program.c_str(), argv.data());
    log_line(std::string("cannot restart: ") + std::strerror(errno));
}

void GtkShell::post(std::function<void()> work) {
    loop_.post([this, work = std::move(work)] { desktop::guard_callback(work); });
}

void GtkShell::post_after(std::chrono::milliseconds delay, std::function<void()> work) {
    loop_.post_after(delay, [this, work = std::move(work)] { desktop::guard_callback(work); });
}

Result<void> GtkShell::create_window(const WindowOptions& request) {
    return loop_.run([&] { return windows_->create(request); });
}

Result<void> GtkShell::add_view(const ViewOptions& options) {
    return loop_.run([&] { return windows_->add_view(options); });
}

Result<void> GtkShell::remove_view(std::string_view label, std::string_view forget_origin) {
    return loop_.run([&] { return windows_->remove_view(label, forget_origin); });
}

Result<void> GtkShell::set_server_strip(std::string_view window, std::vector<ServerButton> buttons) {
    return loop_.run([&] { return windows_->set_server_strip(window, std::move(buttons)); });
}

Result<void> GtkShell::set_view_notice(std::string_view view, std::optional<ViewNotice> notice) {
    return loop_.run([&] { return windows_->set_view_notice(view, std::move(notice)); });
}

Result<void> GtkShell::set_view_zoom(std::string_view label, double level) {
    return loop_.run([&] { return windows_->set_view_zoom(label, level); });
}

Result<void> GtkShell::act_on_window(std::string_view label, WindowAction action) {
    return loop_.run([&] { return windows_->act(label, action); });
}

Result<void> GtkShell::navigate_window(std::string_view label, std::string_view url) {
    return loop_.run([&] { return windows_->navigate(label, url); });
}

WindowNow GtkShell::window_now(std::string_view label) {
    auto now = [&] { return WindowNow{windows_->url(label), windows_->is_maximized(label)}; };
    if (loop_.on_loop()) return now();
    return loop_.ask<WindowNow>(now, WindowNow{});
}

Result<void> GtkShell::configure(StartSettings settings) {
    return loop_.run([&]() -> Result<void> {
        set_extra_authorities(web_context_.get(), std::move(settings.authorities));
        geometry_.remember(std::move(settings.geometries));
        return {};
    });
}

Result<void> GtkShell::on_tray(std::function<Result<void>(desktop::Tray&)> work) {
    return loop_.run([&]() -> Result<void> {
        if (!tray_) return fail(NOT_RUNNING);
        return work(*tray_);
    });
}

// The launcher badge belongs to the application, whichever window asks; a badge that
// fails leaves the tooltip to change all the same.
Result<void> GtkShell::show_unread(std::uint32_t count, std::string_view tooltip) {
    return loop_.run([&]() -> Result<void> {
        // The tray icon shows the same count as its mark.
        if (tray_) tray_->set_mentions(count);
        const auto badge_count = count == 0 ? std::nullopt : std::optional(count);
        Result<void> badge = fail(NO_SESSION_BUS);
        if (session_bus_ && session_bus_->now() != nullptr) {
            badge = desktop::send_launcher_update(session_bus_->now(), launcher_uri_, badge_count);
        } else if (session_bus_ && !session_bus_->answered()) {
            // The latest count goes out once the bus is there.
            session_bus_->with([uri = launcher_uri_, badge_count](GDBusConnection* bus) {
                if (bus != nullptr) ignore_in_passing(desktop::send_launcher_update(bus, uri, badge_count));
            });
            badge = {};
        }
        Result<void> tooltip_set = fail(NOT_RUNNING);
        if (tray_) tooltip_set = tray_->set_tooltip(tooltip);
        return badge ? tooltip_set : badge;
    });
}

Result<void> GtkShell::create_tray(const TrayOptions& request) {
    return on_tray([&](desktop::Tray& tray) -> Result<void> {
        if (auto created = tray.create(request); !created) return created;
        windows_->menu().set_items(with_window_only_items(request.menu, request.window_only_items),
                                   request.quit_item);
        return {};
    });
}

bool GtkShell::tray_host_present() {
    return loop_.ask<bool>([&] { return tray_ && tray_->host_present(); }, false);
}

Result<void> GtkShell::set_menu_item(const MenuItem& item) {
    return on_tray([&](desktop::Tray& tray) -> Result<void> {
        windows_->menu().set_item(item.id, item.label, item.enabled);
        if (item.in_tray) {
            if (auto offered = tray.offer(item.id); !offered) return offered;
        }
        return tray.set_menu_item(item.id, item.label, item.enabled);
    });
}

Result<void> GtkShell::show_notification(const Notification& notification) {
    // Set before set-up runs and kept until the shell is gone.
    if (!notifications_) return fail(NOT_RUNNING);
    desktop::NotificationExtras extras;
    // A click brings the application forward (the service's activated), then chooses the
    // notification's item, such as showing the server that sent it.
    if (!notification.click_item.empty()) {
        extras.clicked = [this, item = notification.click_item] {
            loop_.post([this, item] { desktop::guard_callback([&] { events_->item_chosen(item); }); });
        };
    }
    notifications_->show(notification, std::move(extras));
    return {};
}

Result<void> GtkShell::open_url(std::string_view url) { return desktop::open_with_default_handler(url); }

Result<void> GtkShell::open_privacy_settings(PrivacyPane pane) {
    return loop_.run([&] {
        auto context = desktop::adopt(gdk_display_get_app_launch_context(gdk_display_get_default()));
        return desktop::open_privacy_settings_pane(pane, G_APP_LAUNCH_CONTEXT(context.get()));
    });
}

}  // namespace velmo::webkitgtk
