/*
 * Runs the application on the GTK event loop and carries requests from other code onto it. run
 * connects the handlers and enters g_application_run; whichever request comes first, a command
 * line, opened links or an activation, calls start, which builds presence_ and runs set-up once.
 * Later command lines from other processes go to second_instance, and links to link_event. Window,
 * tray and menu calls pass through loop_, since GTK may be used only on the thread of its loop.
 * exit ends the loop, finish then reports the geometry and closes the windows, and run picks the
 * status or restarts.
 */
#include "gtk/gtk_shell.hpp"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <glib-unix.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "base/dropped_failure.hpp"
#include "gtk/callback_guard.hpp"
#include "gtk/command_line.hpp"
#include "gtk/desktop.hpp"
#include "gtk/launch_options.hpp"
#include "gtk/spelling.hpp"
#include "gtk/downloads.hpp"
#include "gtk/web_context.hpp"

namespace velmo::gtk {
namespace {

constexpr const char* FAILED_TO_START = "failed to start Velmo";
constexpr const char* NOT_RUNNING = "the event loop is not running";
constexpr std::string_view SERVICE_OPTION = "--gapplication-service";

// The pointers lead into the given strings, which must stay alive and unchanged while the result
// is in use. The null at the end is what execv looks for; run leaves it out of the argument count,
// so two arguments give three pointers and a count of 2.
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

std::vector<std::string> links_in(const std::vector<std::string>& arguments, std::string_view scheme) {
    const std::string prefix = std::string(scheme) + "://";
    std::vector<std::string> links;
    for (const auto& argument : arguments) {
        if (argument.starts_with(prefix)) links.push_back(argument);
    }
    return links;
}

}  // namespace

GtkShell::GtkShell(const Config& config, const ShellSettings& settings, std::vector<std::string> arguments)
    : config_(config),
      settings_(settings),
      arguments_(std::move(arguments)),
      geometry_(settings.window_state.never_remembered, settings.window_state.applied_on_reveal),
      // Without a private place the engine keeps its data in memory only.
      web_context_(make_web_context(private_folder(user_data_dir(config.identifier)),
                                    private_folder(user_cache_dir(config.identifier)))),
      windows_(std::make_unique<Windows>(web_context_.get(), geometry_)) {
    private_folder(user_config_dir(config.identifier));
    application_ = adopt(gtk_application_new(std::string(config.identifier).c_str(), application_flags()));
    add_command_options(G_APPLICATION(application_.get()), settings.options);
    // Lets the desktop session end the application through the same exit path as Quit.
    g_object_set(application_.get(), "register-session", TRUE, nullptr);
}

GtkShell::~GtkShell() {
    // Left to themselves, members go in reverse order of declaration, application_ before the
    // windows. Here the windows go first and then presence_, while the application and the web
    // context still exist.
    windows_.reset();
    presence_.reset();
}

// Arguments reach the running copy as a command line; links the desktop opens arrive
// through org.freedesktop.Application.Open as the open signal.
GApplicationFlags GtkShell::application_flags() const {
    int flags = G_APPLICATION_HANDLES_COMMAND_LINE;
    if (has(Facility::deep_links)) flags |= G_APPLICATION_HANDLES_OPEN;
    if (!has(Facility::single_instance)) flags |= G_APPLICATION_NON_UNIQUE;
    return static_cast<GApplicationFlags>(flags);
}

bool GtkShell::has(Facility facility) const {
    return std::find(settings_.facilities.begin(), settings_.facilities.end(), facility) != settings_.facilities.end();
}

int GtkShell::run(ShellEvents& events) {
    events_ = &events;
    windows_->set_events(events);
    watch_downloads(web_context_.get(), events);
    // Bound on the thread that is about to run the loop, and before any handler can start set-up,
    // which may call back into the shell.
    loop_.bind();
    g_signal_connect(application_.get(), "command-line", G_CALLBACK(on_command_line), this);
    g_signal_connect(application_.get(), "activate", G_CALLBACK(on_activate), this);
    g_signal_connect(application_.get(), "open", G_CALLBACK(on_open), this);
    // GLib turns these signals into ordinary loop callbacks, so on_quit_signal may call functions
    // that a real signal handler must not.
    for (const int signal_number : {SIGTERM, SIGINT}) {
        signal_sources_.push_back(g_unix_signal_add(signal_number, on_quit_signal, this));
    }
    auto arguments = arguments_;
    auto argv = c_arguments(arguments);
    const int status = g_application_run(G_APPLICATION(application_.get()), static_cast<int>(arguments.size()),
                                         argv.data());
    finish();
    // Checked first because a failed set-up has started_ set as well; its result is 1 whatever
    // exit_status_ says.
    if (setup_failed_) return 1;
    // A second start ends here with the status the running copy answered.
    if (!started_) return status;
    // restart_into comes back only when the new program could not be run; this copy then ends with
    // exit_status_.
    if (auto relaunch = relaunch_.get()) restart_into(*relaunch);
    return exit_status_;
}

void GtkShell::finish() {
    for (const guint source : signal_sources_) g_source_remove(source);
    signal_sources_.clear();
    // The geometry is read before close_all takes the windows away. A copy that never ran set-up,
    // or failed in it, reports nothing.
    if (started_ && !setup_failed_ && has(Facility::window_state)) {
        guard_callback([&] { events_->exiting(geometry_.current()); });
    }
    loop_.close();
    windows_->close_all();
    // presence_ stays, because show_notification reads it without going through loop_.
    colour_scheme_.reset();
}

gint GtkShell::on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    guard_callback([&] {
        const bool remote = g_application_command_line_get_is_remote(command_line);
        // Only this process's own command line sets the launch options; those of another start
        // travel in its arguments through hand_over.
        if (!self->started_ && !remote) self->launch_options_ = launch_options_of(command_line);
        // A copy started by D-Bus activation runs set-up on its first request, whichever it is.
        if (!self->started_) self->start();
        if (self->setup_failed_) return;
        if (remote) {
            self->hand_over(command_line);
        } else {
            // Links given to the first start reach the listener once set-up has registered it.
            self->deliver_links(links_in(command_line_arguments(command_line), self->config_.scheme));
        }
    });
    // This is the exit status a second start receives from the running copy.
    return 0;
}

void GtkShell::on_open(GApplication*, GFile** files, gint count, gchar*, gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    guard_callback([&] {
        if (!self->started_) self->start();
        if (self->setup_failed_) return;
        std::vector<std::string> links;
        for (gint i = 0; i < count; ++i) {
            g_autofree char* uri = g_file_get_uri(files[i]);
            if (uri != nullptr) links.emplace_back(uri);
        }
        self->deliver_links(links);
    });
}

void GtkShell::deliver_links(const std::vector<std::string>& links) {
    if (links.empty() || !has(Facility::deep_links)) return;
    // Arguments need not be UTF-8; such bytes become U+FFFD, which no sign-in link contains.
    events_->link_event(nlohmann::json(links).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void GtkShell::start() {
    // Set before anything else, so that a request handled while set-up is still running does not
    // start it again.
    started_ = true;
    // Loading the dictionaries takes a while; nobody types before the first pages show.
    windows_->after_first_pages([context = web_context_.get()] { enable_spell_checking(context); });
    presence_ = std::make_unique<Presence>(config_, *events_);
    colour_scheme_ =
        std::make_unique<ColourScheme>(g_application_get_dbus_connection(G_APPLICATION(application_.get())));
    // A set-up that throws fails like one that reports a failure.
    Result<void> ready = fail("set-up failed unexpectedly");
    // ready begins as a failure, and that text remains the message when something other than a
    // std::exception is thrown.
    try {
        ready = events_->setup();
    } catch (const std::exception& error) {
        ready = fail(error.what());
    } catch (...) {
    }
    if (!ready) {
        std::fprintf(stderr, "%s: %s\n", FAILED_TO_START, ready.error().c_str());
        setup_failed_ = true;
        g_application_quit(G_APPLICATION(application_.get()));
        return;
    }
    // Hidden windows must not end the run; only an exit request does.
    g_application_hold(G_APPLICATION(application_.get()));
}

void GtkShell::hand_over(GApplicationCommandLine* command_line) {
    // Everything is copied out here because the task may run after the handler has returned, when
    // command_line may be gone.
    auto arguments = command_line_arguments(command_line);
    // The starting process's parser has already removed the background option from its arguments;
    // it is put back at the end of the list, not in its old place.
    restore_launch_options(command_line, arguments);
    const char* cwd = g_application_command_line_get_cwd(command_line);
    std::string directory = cwd != nullptr ? cwd : "";
    ShellEvents* events = events_;
    spawn([events, arguments = std::move(arguments), directory = std::move(directory)]() mutable {
        events->second_instance(std::move(arguments), std::move(directory));
    });
}

void GtkShell::on_activate(GApplication*, gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    guard_callback([&] {
        // The desktop launches an activatable entry by activating it over D-Bus.
        if (!self->started_) {
            self->start();
        } else if (!self->setup_failed_) {
            self->events_->reopen();
        }
    });
}

gboolean GtkShell::on_quit_signal(gpointer data) {
    static_cast<GtkShell*>(data)->exit(0);
    return G_SOURCE_CONTINUE;
}

// Quitting ends the loop whatever holds remain, so the one start takes is never released.
void GtkShell::quit_loop() { g_application_quit(G_APPLICATION(application_.get())); }

void GtkShell::exit(int status) {
    // Stored before the loop is told to end, since run reads it afterwards; a later call replaces
    // the status of an earlier one.
    exit_status_ = status;
    if (loop_.on_loop()) {
        quit_loop();
    } else {
        loop_.post([this] { quit_loop(); });
    }
}

void GtkShell::restart(const Relaunch& relaunch) {
    // Set before exit: the loop may end on its own thread as soon as it is asked to, and run looks
    // for the relaunch then.
    relaunch_.set(relaunch);
    exit(0);
}

std::vector<std::string> GtkShell::launch_arguments() { return arguments_; }

LaunchOptions GtkShell::launch_options() { return launch_options_; }

void GtkShell::restart_into(Relaunch relaunch) const {
    // The new process must find the application's bus name free, or it would hand its
    // start over to this one, which is ending. The bus answers ReleaseName only once the
    // name is gone.
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // Without a session bus there is no name to give back, and the restart goes straight on.
    if (bus != nullptr) {
        // The bus releases a name only for the connection that owns it; g_bus_get_sync returns the
        // process's shared connection, the one GApplication uses too. The answer is not looked at,
        // so a failed call does not stop the restart.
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
    // Built after the erase, which shifts the strings and would leave earlier pointers wrong.
    auto argv = c_arguments(relaunch.arguments);
    // On success the new program takes over this process under the same id, and no destructor here
    // runs. The next line is reached only on failure.
    execv(relaunch.program.c_str(), argv.data());
    std::fprintf(stderr, "cannot restart: %s\n", std::strerror(errno));
}

// Here and in the calls below the lambda refers to the caller's arguments, so loop_.run must not
// return before the work has finished with them.
Result<void> GtkShell::create_window(const WindowOptions& request) {
    return loop_.run([&] { return windows_->create(request); });
}

bool GtkShell::has_window(std::string_view label) {
    return loop_.ask<bool>([&] { return windows_->has(label); }, false);
}

Result<void> GtkShell::show_window(std::string_view label) {
    return loop_.run([&] { return windows_->show(label); });
}

Result<void> GtkShell::hide_window(std::string_view label) {
    return loop_.run([&] { return windows_->hide(label); });
}

Result<void> GtkShell::unminimize_window(std::string_view label) {
    return loop_.run([&] { return windows_->unminimize(label); });
}

Result<void> GtkShell::focus_window(std::string_view label) {
    return loop_.run([&] { return windows_->focus(label); });
}

Result<void> GtkShell::close_window(std::string_view label) {
    return loop_.run([&] { return windows_->close(label); });
}

Result<void> GtkShell::navigate_window(std::string_view label, std::string_view url) {
    return loop_.run([&] { return windows_->navigate(label, url); });
}

std::optional<std::string> GtkShell::window_url(std::string_view label) {
    if (loop_.on_loop()) return windows_->url(label);
    return loop_.ask<std::optional<std::string>>([&] { return windows_->url(label); }, std::nullopt);
}

void GtkShell::remember_window_geometry(WindowGeometries geometries) {
    ignore_in_passing(loop_.run([&]() -> Result<void> {
        geometry_.remember(std::move(geometries));
        return {};
    }));
}

Result<void> GtkShell::apply_window_geometry(std::string_view label) {
    return loop_.run([&] { return windows_->apply_geometry(label); });
}

Result<void> GtkShell::on_presence(std::function<Result<void>(Presence&)> work) {
    return loop_.run([&]() -> Result<void> {
        // Checked on the loop, where start sets it; a request made before that gets an error
        // instead of a null presence.
        if (!presence_) return fail(NOT_RUNNING);
        return work(*presence_);
    });
}

// The launcher badge belongs to the application, whichever window asks.
Result<void> GtkShell::set_badge(std::string_view, std::optional<std::uint32_t> count) {
    return on_presence([&](Presence& presence) { return presence.set_badge(count); });
}

Result<void> GtkShell::create_tray(const TrayOptions& request) {
    return on_presence([&](Presence& presence) -> Result<void> {
        // The windows' menu takes the items only once the tray exists, so a failed call leaves it
        // as it was.
        if (auto created = presence.create_tray(request); !created) return created;
        windows_->menu().set_items(request.menu, request.quit_item);
        return {};
    });
}

bool GtkShell::tray_host_present() {
    return loop_.ask<bool>([&] { return presence_ && presence_->tray_host_present(); }, false);
}

bool GtkShell::has_tray(std::string_view id) {
    return loop_.ask<bool>([&] { return presence_ && presence_->has_tray(id); }, false);
}

Result<void> GtkShell::set_tray_tooltip(std::string_view id, std::string_view text) {
    return on_presence([&](Presence& presence) { return presence.set_tray_tooltip(id, text); });
}

Result<void> GtkShell::set_menu_item(std::string_view item_id, std::string_view label, bool enabled) {
    return on_presence([&](Presence& presence) {
        // The windows' menu changes first and keeps the change even when presence_ then reports a
        // failure.
        windows_->menu().set_item(item_id, label, enabled);
        return presence.set_menu_item(item_id, label, enabled);
    });
}

Result<void> GtkShell::show_notification(const Notification& notification) {
    // Set before set-up runs and kept until the shell is gone.
    if (!presence_) return fail(NOT_RUNNING);
    // Called on the caller's thread. The success means that the notification was passed on, not
    // that the desktop showed it.
    presence_->show_notification(notification);
    return {};
}

Result<void> GtkShell::open_url(std::string_view url) { return open_with_default_handler(url); }

std::string GtkShell::current_desktop() { return current_desktop_names(); }

Result<void> GtkShell::launch_settings(const SettingsLaunch& launch) {
    return loop_.run([&] { return launch_settings_program(launch); });
}

std::optional<std::filesystem::path> GtkShell::config_dir() { return user_config_dir(config_.identifier); }

std::optional<std::filesystem::path> GtkShell::cache_dir() { return user_cache_dir(config_.identifier); }

void GtkShell::spawn(std::function<void()> task) { tasks_.spawn(std::move(task)); }

void GtkShell::spawn_after(std::chrono::milliseconds delay, std::function<void()> task) {
    tasks_.spawn_after(delay, std::move(task));
}


}  // namespace velmo::gtk
