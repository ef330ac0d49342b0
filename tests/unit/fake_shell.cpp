#include "fake_shell.hpp"

#include <algorithm>

namespace velmo::testing {

namespace {
std::string join(std::string_view a, std::string_view b) { return std::string(a) + " " + std::string(b); }
}  // namespace

std::vector<std::string> FakeShell::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void FakeShell::clear_calls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

std::vector<std::string> FakeShell::calls_starting(std::string_view prefix) const {
    std::vector<std::string> matching;
    for (const auto& call : calls())
        if (call.starts_with(prefix)) matching.push_back(call);
    return matching;
}

void FakeShell::run_queued_tasks() {
    while (!queued_tasks.empty()) {
        auto task = std::move(queued_tasks.front());
        queued_tasks.erase(queued_tasks.begin());
        task();
    }
}

void FakeShell::note(std::string line) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(line));
}

Result<void> FakeShell::record(std::string op, std::string line) {
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(line));
    }
    if (failing.contains(op)) return fail(op + " failed");
    return {};
}

Result<void> FakeShell::create_window(const WindowOptions& request) {
    auto result = record("create_window", join("create_window", request.label) + " " + request.url);
    if (result) {
        windows.push_back(request);
        window_urls[request.label] = request.url;
    }
    return result;
}

bool FakeShell::has_window(std::string_view label) { return window_urls.contains(std::string(label)); }

Result<void> FakeShell::show_window(std::string_view label) { return record("show_window", join("show_window", label)); }
Result<void> FakeShell::hide_window(std::string_view label) { return record("hide_window", join("hide_window", label)); }
Result<void> FakeShell::unminimize_window(std::string_view label) {
    return record("unminimize_window", join("unminimize_window", label));
}
Result<void> FakeShell::focus_window(std::string_view label) { return record("focus_window", join("focus_window", label)); }

Result<void> FakeShell::close_window(std::string_view label) {
    auto result = record("close_window", join("close_window", label));
    if (result) window_urls.erase(std::string(label));
    return result;
}

Result<void> FakeShell::navigate_window(std::string_view label, std::string_view url) {
    auto result = record("navigate_window", join(join("navigate_window", label), url));
    if (result) window_urls[std::string(label)] = std::string(url);
    return result;
}

std::optional<std::string> FakeShell::window_url(std::string_view label) {
    auto found = window_urls.find(std::string(label));
    if (found == window_urls.end()) return std::nullopt;
    return found->second;
}

void FakeShell::remember_window_geometry(WindowGeometries geometries) {
    note("remember_window_geometry " + std::to_string(geometries.size()));
    remembered_geometry = std::move(geometries);
}

Result<void> FakeShell::apply_window_geometry(std::string_view label) {
    return record("apply_window_geometry", join("apply_window_geometry", label));
}

Result<void> FakeShell::set_badge(std::string_view label, std::optional<std::uint32_t> count) {
    return record("set_badge", join(join("set_badge", label), count ? std::to_string(*count) : "none"));
}

Result<void> FakeShell::create_tray(const TrayOptions& request) {
    auto result = record("create_tray", join("create_tray", request.id));
    if (result) trays.push_back(request);
    return result;
}

bool FakeShell::has_tray(std::string_view id) {
    return std::any_of(trays.begin(), trays.end(), [&](const TrayOptions& t) { return t.id == id; });
}

bool FakeShell::tray_host_present() { return tray_host; }

Result<void> FakeShell::set_tray_tooltip(std::string_view id, std::string_view text) {
    return record("set_tray_tooltip", join(join("set_tray_tooltip", id), text));
}

Result<void> FakeShell::set_menu_item(std::string_view item_id, std::string_view label, bool enabled) {
    return record("set_menu_item",
                  join(join(join("set_menu_item", item_id), label), enabled ? "enabled" : "disabled"));
}

Result<void> FakeShell::show_notification(const Notification& notification) {
    auto result = record("show_notification", join("show_notification", notification.title));
    std::lock_guard lock(mutex_);
    notifications.push_back(notification);
    return result;
}

Result<void> FakeShell::open_url(std::string_view url) { return record("open_url", join("open_url", url)); }

std::string FakeShell::current_desktop() { return desktop; }

Result<void> FakeShell::launch_settings(const SettingsLaunch& launch) {
    std::string line = "launch_settings";
    for (const auto& program : launch.programs) {
        line = join(line, program.desktop_entry);
        for (const auto& argument : program.arguments) line = join(line, argument);
    }
    return record("launch_settings", line);
}

std::optional<std::filesystem::path> FakeShell::config_dir() { return config_folder; }
std::optional<std::filesystem::path> FakeShell::cache_dir() { return cache_folder; }

void FakeShell::spawn(std::function<void()> task) {
    note("spawn");
    if (run_tasks_inline)
        task();
    else
        queued_tasks.push_back(std::move(task));
}

void FakeShell::spawn_after(std::chrono::milliseconds delay, std::function<void()> task) {
    note("spawn_after " + std::to_string(delay.count()));
    delayed_tasks.push_back(std::move(task));
}

void FakeShell::exit(int status) {
    note(join("exit", std::to_string(status)));
    exit_status = status;
}

void FakeShell::restart(const Relaunch& relaunch) {
    relaunched = relaunch;
    note("restart " + relaunch.program.string());
}

std::vector<std::string> FakeShell::launch_arguments() { return arguments; }

LaunchOptions FakeShell::launch_options() { return launch; }

}  // namespace velmo::testing
