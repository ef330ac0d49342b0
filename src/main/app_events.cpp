#include "main/app_events.hpp"

#include "app/showing_main_window.hpp"
#include "base/dropped_failure.hpp"
#include "bridge/page_request.hpp"
#include "commands/dispatcher.hpp"
#include "main/context_menu.hpp"
#include "main/deep_links.hpp"
#include "main/downloads.hpp"
#include "main/lifecycle.hpp"
#include "main/page_zoom.hpp"
#include "main/setup.hpp"
#include "main/tray.hpp"
#include "main/window_policies.hpp"
#include "main/window_state_file.hpp"
#include "server/unreachable_server.hpp"
#include "updater/startup_update.hpp"

namespace velmo {

Result<void> AppEvents::setup() {
    app_.shell.remember_window_geometry(load_window_geometries(app_));
    return setup_application(app_);
}

bool AppEvents::close_requested(std::string_view label) { return handle_close_request(app_, label); }

void AppEvents::reopen() { handle_reopen(app_); }

void AppEvents::exiting(const WindowGeometries& geometries) {
    report_failure(save_window_geometries(app_, geometries), "cannot save the window state");
}

NavigationDecision AppEvents::navigation(std::string_view url) { return navigation_policy(app_, url); }

void AppEvents::new_window(std::string_view url) { new_window_policy(app_, url); }

void AppEvents::page_load(bool finished, std::string_view) { mark_main_loaded(app_, finished); }

// The page that tells of the failure is what the start-up hand-over waits for.
bool AppEvents::page_load_failed(std::string_view url, LoadFailure failure) {
    if (!show_unreachable_page(app_, url, failure)) return false;
    mark_main_loaded(app_, true);
    return true;
}

MediaAnswer AppEvents::media_request(const MediaRequest& request) { return media_answer(app_, request); }

double AppEvents::zoom(std::string_view label, ZoomRequest request, double current) {
    return handle_zoom(app_, label, request, current);
}

void AppEvents::tray_menu(std::string_view id) { handle_tray_menu(app_, id); }

void AppEvents::tray_click(TrayClick click) { handle_tray_click(app_, click); }

void AppEvents::second_instance(std::vector<std::string> args, std::string cwd) {
    handle_second_instance(app_, args, cwd);
}

void AppEvents::link_event(std::string_view payload) { handle_link_event(app_, payload); }

Reply AppEvents::page_message(const PageMessage& message, WindowControl& window) {
    return handle_page_message(message, app_.grants, [this](const Call& call) { return dispatch(app_, call); },
                               window);
}

DownloadAnswer AppEvents::download(const DownloadRequest& request) { return download_policy(app_, request); }

void AppEvents::download_finished(std::string_view path) { announce_download(app_, path); }

ContextMenuItems AppEvents::context_menu(const ContextMenuTarget& target) { return context_menu_items(target); }

}  // namespace velmo
