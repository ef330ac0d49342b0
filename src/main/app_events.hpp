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
    NavigationDecision navigation(std::string_view url) override;
    void new_window(std::string_view url) override;
    void page_load(bool finished, std::string_view url) override;
    MediaDecision media_request(MediaKind kind) override;
    void tray_menu(std::string_view id) override;
    void tray_click(TrayClick click) override;
    void second_instance(std::vector<std::string> args, std::string cwd) override;
    void link_event(std::string_view payload) override;
    std::optional<Reply> command(const Call& call) override;

private:
    App app_;
};

}  // namespace velmo
