#pragma once

#include "app/app.hpp"
#include "shell/events.hpp"

namespace velmo {

// Routes what the shell reports to the application's routines.
class AppEvents : public ShellEvents {
public:
    explicit AppEvents(App app) : app_(app) {}

    Result<void> setup() override;
    bool close_requested(std::string_view label) override;
    void reopen() override;
    void exiting(const WindowGeometries& geometries) override;
    NavigationDecision navigation(std::string_view url) override;
    void new_window(std::string_view url) override;
    void page_load(bool finished, std::string_view url) override;
    bool page_load_failed(std::string_view url, LoadFailure failure) override;
    MediaAnswer media_request(const MediaRequest& request) override;
    double zoom(std::string_view label, ZoomRequest request, double current) override;
    void tray_menu(std::string_view id) override;
    void tray_click(TrayClick click) override;
    void second_instance(std::vector<std::string> args, std::string cwd) override;
    void link_event(std::string_view payload) override;
    Reply page_message(const PageMessage& message, WindowControl& window) override;
    DownloadAnswer download(const DownloadRequest& request) override;
    void download_finished(std::string_view path) override;
    ContextMenuItems context_menu(const ContextMenuTarget& target) override;

private:
    App app_;
};

}  // namespace velmo
