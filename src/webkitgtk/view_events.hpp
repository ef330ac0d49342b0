/*
 * An adapter that stands between one view and the application's ShellEvents. Navigation and media
 * requests are passed on as copies carrying the view's name, page loads and their failures go to
 * the separate view_load hooks, and the remaining overrides forward their arguments as they came.
 * Answers return to the caller untouched, and the only state is the name and a reference to the
 * wrapped object.
 */
#pragma once

// The events of a view of its own (ViewOptions) as the application takes them: its hooks
// name the view, everything else goes on unchanged. Event-loop thread only.

#include <string>
#include <utility>

#include "shell/events.hpp"

namespace velmo::webkitgtk {

class ViewEvents final : public ShellEvents {
public:
    // events outlives this object.
    ViewEvents(std::string view, ShellEvents& events) : view_(std::move(view)), events_(events) {}

    Result<void> setup(const StartFacts& facts) override { return events_.setup(facts); }
    bool close_requested(std::string_view label) override { return events_.close_requested(label); }
    void reopen() override { events_.reopen(); }
    void exiting(const WindowGeometries& geometries) override { events_.exiting(geometries); }

    // The request is const, so the name goes into a copy; a view already named in it is
    // overwritten.
    NavigationDecision navigation(const NavigationRequest& request) override {
        NavigationRequest named = request;
        named.view = view_;
        return events_.navigation(named);
    }
    // Reaches the application as view_load, not page_load, so a load in this view is not taken for
    // one of the window's own page.
    void page_load(PageLoad stage, std::string_view url) override { events_.view_load(view_, stage, url); }
    bool page_load_failed(std::string_view url, LoadFailure failure,
                          const std::optional<UntrustedCertificate>& certificate) override {
        return events_.view_load_failed(view_, url, failure, certificate);
    }
    MediaAnswer media_request(const MediaRequest& request) override {
        MediaRequest named = request;
        named.view = view_;
        return events_.media_request(named);
    }
    // Unlike the hooks above, this one passes the caller's label and not view_.
    double zoom(std::string_view label, ZoomRequest request, double current) override {
        return events_.zoom(label, request, current);
    }
    void tray_menu(std::string_view id) override { events_.tray_menu(id); }
    void links(std::vector<std::string> arguments, LinkRoad road) override { events_.links(std::move(arguments), road); }
    void page_message(const PageMessage& message, ReplyTo reply) override {
        events_.page_message(message, std::move(reply));
    }
    DownloadAnswer download(const DownloadRequest& request) override { return events_.download(request); }
    void download_finished(std::string_view path) override { events_.download_finished(path); }
    ContextMenuItems context_menu(const ContextMenuTarget& target) override { return events_.context_menu(target); }
    void network_back() override { events_.network_back(); }

private:
    // Owned here, because the hooks pass it on for as long as this object lives.
    std::string view_;
    ShellEvents& events_;
};

}  // namespace velmo::webkitgtk
