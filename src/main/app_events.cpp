#include "main/app_events.hpp"

#include "commands/dispatcher.hpp"
#include "main/deep_links.hpp"
#include "main/lifecycle.hpp"
#include "main/setup.hpp"
#include "main/tray.hpp"
#include "main/window_policies.hpp"
#include "server/connect_commands.hpp"
#include "updater/startup_update.hpp"

namespace velmo {

Result<void> AppEvents::setup() { return setup_application(app_); }

bool AppEvents::close_requested(std::string_view label) { return handle_close_request(app_, label); }

void AppEvents::reopen() { handle_reopen(app_); }

NavigationDecision AppEvents::navigation(std::string_view url) { return navigation_policy(app_, url); }

void AppEvents::new_window(std::string_view url) { new_window_policy(app_, url); }

void AppEvents::page_load(bool finished, std::string_view) { mark_main_loaded(app_, finished); }

MediaDecision AppEvents::media_request(MediaKind kind) { return media_permission_policy(app_, kind); }

void AppEvents::tray_menu(std::string_view id) { handle_tray_menu(app_, id); }

void AppEvents::tray_click(TrayClick click) { handle_tray_click(app_, click); }

void AppEvents::second_instance(std::vector<std::string> args, std::string cwd) {
    handle_second_instance(app_, args, cwd);
}

void AppEvents::link_event(std::string_view payload) { handle_link_event(app_, payload); }

std::optional<Reply> AppEvents::command(const Call& call) { return dispatch(app_, call); }

}  // namespace velmo
