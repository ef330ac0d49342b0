#include "fake_shell.hpp"

#include <algorithm>
#include <sstream>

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

namespace {

std::string_view operation_name(WindowAction action) {
    switch (action) {
        case WindowAction::show: return "show_window";
        case WindowAction::hide: return "hide_window";
        case WindowAction::unminimize: return "unminimize_window";
        case WindowAction::focus: return "focus_window";
        case WindowAction::close: return "close_window";
        case WindowAction::ask_to_close: return "ask_to_close_window";
        case WindowAction::minimize: return "minimize_window";
        case WindowAction::toggle_maximize: return "toggle_maximize_window";
        case WindowAction::start_dragging: return "start_dragging_window";
        case WindowAction::apply_geometry: return "apply_window_geometry";
        case WindowAction::stop_loading: return "stop_loading_window";
        case WindowAction::show_view: return "show_view";
        case WindowAction::end_page_process: return "end_page_process";
    }
    return "unknown";
}

}  // namespace

Result<void> FakeShell::act_on_window(std::string_view label, WindowAction action) {
    if (!window_urls.contains(std::string(label))) return fail("no such window");
    const std::string op(operation_name(action));
    auto result = record(op, join(op, label));
    if (result && action == WindowAction::close) window_urls.erase(std::string(label));
    return result;
}

// A view is found by its label as a window is: navigate_window and window_now work on it.
Result<void> FakeShell::add_view(const ViewOptions& options) {
    const bool spare = spare_views.contains(options.label);
    if (!window_urls.contains(options.window) || (window_urls.contains(options.label) && !spare))
        return fail("no such window");
    spare_views.erase(options.label);
    auto result = record("add_view", join("add_view", options.label) + " " + options.url);
    if (result) {
        views[options.label] = options;
        window_urls[options.label] = options.url;
    }
    return result;
}

Result<void> FakeShell::remove_view(std::string_view label, std::string_view forget_origin) {
    if (!window_urls.contains(std::string(label))) return fail("no such view");
    auto result = record("remove_view", join(join("remove_view", label), forget_origin));
    if (!result) return result;
    if (views.erase(std::string(label)) > 0) {
        window_urls.erase(std::string(label));
    } else {
        // A window's first view stays, empty, for the next view to take.
        spare_views.insert(std::string(label));
        window_urls[std::string(label)] = "about:blank";
    }
    return result;
}

Result<void> FakeShell::set_server_strip(std::string_view window, std::vector<ServerButton> buttons) {
    auto result = record("set_server_strip", join("set_server_strip", window) + " " + std::to_string(buttons.size()));
    if (result) strip = std::move(buttons);
    return result;
}

Result<void> FakeShell::set_view_notice(std::string_view view, std::optional<ViewNotice> notice) {
    if (!window_urls.contains(std::string(view))) return fail("no such view");
    if (!notice) return record("set_view_notice", join("clear_view_notice", view));
    return record("set_view_notice",
                  join(join(join(join("set_view_notice", view), notice->text), notice->button_label), notice->item));
}

Result<void> FakeShell::set_view_zoom(std::string_view label, double level) {
    std::ostringstream text;
    text << level;
    return record("set_view_zoom", join(join("set_view_zoom", label), text.str()));
}

Result<void> FakeShell::navigate_window(std::string_view label, std::string_view url) {
    if (!window_urls.contains(std::string(label))) return fail("no such window");
    auto result = record("navigate_window", join(join("navigate_window", label), url));
    if (result) window_urls[std::string(label)] = std::string(url);
    return result;
}

WindowNow FakeShell::window_now(std::string_view label) {
    auto found = window_urls.find(std::string(label));
    if (found == window_urls.end()) return WindowNow{};
    return WindowNow{found->second, maximized};
}

Result<void> FakeShell::configure(StartSettings settings) {
    auto result = record("configure", "configure " + std::to_string(settings.geometries.size()));
    std::lock_guard lock(mutex_);
    trusted_authorities = std::move(settings.authorities);
    remembered_geometry = std::move(settings.geometries);
    return result;
}

Result<void> FakeShell::show_unread(std::uint32_t count, std::string_view tooltip) {
    return record("show_unread", join(join("show_unread", std::to_string(count)), tooltip));
}

Result<void> FakeShell::create_tray(const TrayOptions& request) {
    auto result = record("create_tray", "create_tray");
    if (result) trays.push_back(request);
    return result;
}

bool FakeShell::tray_host_present() { return tray_host; }

Result<void> FakeShell::set_menu_item(const MenuItem& item) {
    return record("set_menu_item", join(join(join(join("set_menu_item", item.id), item.label),
                                             item.enabled ? "enabled" : "disabled"),
                                        item.in_tray ? "in_tray" : "window_only"));
}

Result<void> FakeShell::show_notification(const Notification& notification) {
    auto result = record("show_notification", join("show_notification", notification.title));
    std::lock_guard lock(mutex_);
    notifications.push_back(notification);
    return result;
}

Result<void> FakeShell::open_url(std::string_view url) { return record("open_url", join("open_url", url)); }

Result<void> FakeShell::open_privacy_settings(PrivacyPane pane) {
    const std::string_view names[] = {"camera", "screen", "microphone"};
    return record("open_privacy_settings", join("open_privacy_settings", names[static_cast<int>(pane)]));
}

void FakeShell::spawn(std::function<void()> task) {
    note("spawn");
    if (run_tasks_inline)
        task();
    else
        queued_tasks.push_back(std::move(task));
}

void FakeShell::post(std::function<void()> work) { work(); }

void FakeShell::post_after(std::chrono::milliseconds delay, std::function<void()> work) {
    note("post_after " + std::to_string(delay.count()));
    delayed_tasks.push_back(std::move(work));
}

void FakeShell::exit(int status, std::optional<Relaunch> relaunch) {
    if (relaunch) {
        note("restart " + relaunch->program.string());
        relaunched = std::move(relaunch);
        return;
    }
    note(join("exit", std::to_string(status)));
    exit_status = status;
}

}  // namespace velmo::testing
