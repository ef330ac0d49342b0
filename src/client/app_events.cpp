#include "client/app_events.hpp"

#include "base/dropped_failure.hpp"
#include "base/log.hpp"
#include "base/placeholders.hpp"
#include "base/translate.hpp"
#include "bridge/page_request.hpp"
#include "client/context_menu.hpp"
#include "client/deep_links.hpp"
#include "client/downloads.hpp"
#include "client/lifecycle.hpp"
#include "client/page_permissions.hpp"
#include "client/setup.hpp"
#include "client/tray.hpp"
#include "client/window_policies.hpp"
#include "client/window_state_file.hpp"
#include "commands/dispatcher.hpp"
#include "presenting/main_window_hand_over.hpp"
#include "presenting/notifications.hpp"
#include "presenting/showing_main_window.hpp"
#include "server_choice/connect_commands.hpp"
#include "server_choice/page_processes.hpp"
#include "server_choice/page_zoom.hpp"
#include "server_choice/server_views.hpp"
#include "server_choice/unreachable_server.hpp"
#include "state/policy_file.hpp"
#include "updater/pending_install.hpp"

namespace velmo {
namespace {

constexpr std::string_view POLICY_IGNORED_TITLE = N_("Your organisation's settings are ignored");
constexpr std::string_view POLICY_IGNORED_BODY = N_("The policy file {} cannot be used: {}.");

// The policy in force for this run; a file that cannot be used is told in one line on
// standard error and in a notification, and the run goes on as if it were absent.
Policy policy_in_force(App& app) {
    const std::filesystem::path path{POLICY_FILE};
    auto loaded = load_administrators_policy(path);
    if (loaded) return std::move(loaded).value();
    log_line(fill_placeholders(POLICY_IGNORED_LINE, {path.string(), loaded.error()}));
    notify_plain(app, translate(POLICY_IGNORED_TITLE),
                 fill_placeholders(translate(POLICY_IGNORED_BODY), {path.string(), loaded.error()}));
    return {};
}

}  // namespace

Result<void> AppEvents::setup(const StartFacts& facts) {
    facts_ = facts;
    facts_.policy = policy_in_force(app_);
    report_failure(app_.shell.configure(StartSettings{facts_.policy.certificates, load_window_geometries(app_)}),
                   "cannot trust the policy's authorities or apply the window geometry");
    return setup_application(app_);
}

bool AppEvents::close_requested(std::string_view label) { return handle_close_request(app_, label); }

void AppEvents::reopen() { handle_reopen(app_); }

void AppEvents::exiting(const WindowGeometries& geometries) {
    report_failure(save_window_geometries(app_, geometries), "cannot save the window state");
    // Whatever is still to be written reaches the disk before the process ends.
    app_.saved.flush();
    apply_staged_update_at_quit(app_);
}

NavigationDecision AppEvents::navigation(const NavigationRequest& request) {
    return navigation_policy(app_, request);
}

// The start-up hand-over waits for the window's first view, which shows the server shown last.
// The servers not shown load once the page shown has.
void AppEvents::page_load(std::string_view view, PageLoad stage, std::string_view url) {
    if (view == MAIN_WINDOW) mark_main_loaded(app_, stage);
    if (stage != PageLoad::finished) return;
    confirm_connection(app_, url);
    if (view == shown_view(app_)) open_waiting_servers_soon(app_);
}

// The page that tells of the failure is what the start-up hand-over waits for. A server
// not shown keeps the engine's own page until it is.
bool AppEvents::page_load_failed(std::string_view view, std::string_view url, LoadFailure failure,
                                 const std::optional<UntrustedCertificate>& certificate) {
    if (view != shown_view(app_)) {
        note_failure_out_of_sight(app_, view, url);
        return false;
    }
    open_waiting_servers_soon(app_);
    // A server just tried from the connect page is not the user's yet: the connect page
    // says what went wrong.
    if (!end_failed_attempt(app_, view, url, failure, certificate.has_value()) &&
        !show_unreachable_page(app_, url, failure, certificate))
        return false;
    if (view == MAIN_WINDOW) mark_main_loaded(app_, PageLoad::finished);
    return true;
}

PermissionDecision AppEvents::permission(const PermissionRequest& request) { return permission_answer(app_, request); }

double AppEvents::zoom(std::string_view label, ZoomRequest request, double current) {
    return handle_zoom(app_, label, request, current);
}

void AppEvents::item_chosen(std::string_view id) { handle_tray_menu(app_, id); }

void AppEvents::links(std::vector<std::string> arguments, LinkRoad road) { handle_links(app_, arguments, road); }

void AppEvents::page_message(const PageMessage& message, ReplyTo reply) {
    // A command may run on a worker after this returns; it gets a copy of the handle.
    const App app = app_;
    auto run_command = [app](const Call& call) {
        App caller = app;
        return dispatch(caller, call);
    };
    handle_page_message(message, PageCallRoutes{app_.grants, app_.shell, app_.tasks, run_command, large_calls_}, std::move(reply));
}

DownloadAnswer AppEvents::download(const DownloadRequest& request) { return download_policy(app_, request); }

void AppEvents::download_finished(std::string_view path) { announce_download(app_, path); }

void AppEvents::network_back() {
    retry_unreachable_server(app_);
    retry_failed_out_of_sight(app_);
    recheck_shown_page(app_);
}

void AppEvents::view_process_ended(std::string_view view, PageProcessEnd reason) {
    page_process_ended(app_, view, reason);
}

void AppEvents::view_responsive(std::string_view view, bool responsive) { page_responsive(app_, view, responsive); }

ContextMenuItems AppEvents::context_menu(const ContextMenuTarget& target) { return context_menu_items(target); }

}  // namespace velmo
