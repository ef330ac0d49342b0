/*
 * Receives the shell's events and passes them on with one application handle, which the handlers
 * share. Set-up fills in the start facts, including the policy in force, before the application
 * itself is set up. Page calls also share a tally of large calls that outlasts the single event.
 */
#pragma once

#include "bridge/page_request.hpp"
#include "shell/events.hpp"
#include "state/app.hpp"

namespace velmo {

// Routes what the shell reports to the application's routines.
class AppEvents : public ShellEvents {
public:
    // facts is the value app.facts refers to; set-up fills it.
    AppEvents(App app, StartFacts& facts) : app_(app), facts_(facts) {}

    // A failure to configure the shell is reported but does not stop the start; only the
    // application's own set-up decides the result.
    Result<void> setup(const StartFacts& facts) override;
    bool close_requested(std::string_view label) override;
    void reopen() override;
    void exiting(const WindowGeometries& geometries) override;
    NavigationDecision navigation(const NavigationRequest& request) override;
    void page_load(std::string_view view, PageLoad stage, std::string_view url) override;
    // True when the connect page or the unreachable page took the failure over, false when the
    // view is not the shown one or neither did.
    bool page_load_failed(std::string_view view, std::string_view url, LoadFailure failure,
                          const std::optional<UntrustedCertificate>& certificate) override;
    PermissionDecision permission(const PermissionRequest& request) override;
    double zoom(std::string_view label, ZoomRequest request, double current) override;
    void item_chosen(std::string_view id) override;
    void links(std::vector<std::string> arguments, LinkRoad road) override;
    void page_message(const PageMessage& message, ReplyTo reply) override;
    DownloadAnswer download(const DownloadRequest& request) override;
    void download_finished(std::string_view path) override;
    ContextMenuItems context_menu(const ContextMenuTarget& target) override;
    void network_back() override;
    void view_process_ended(std::string_view view, PageProcessEnd reason) override;
    void view_responsive(std::string_view view, bool responsive) override;

private:
    App app_;
    StartFacts& facts_;
    // Calls with large arguments keep a reference to this until their reply runs on the loop, so
    // this object must outlive them.
    LargeCallsInFlight large_calls_;
};

}  // namespace velmo
