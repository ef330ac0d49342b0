#include "main/main_window.hpp"

#include "shell/local_pages.hpp"

namespace velmo {

Result<void> create_main_window(App& app, std::string_view first_url, bool visible) {
    return app.shell.create_window(WindowOptions{
        .label = std::string(MAIN_WINDOW),
        .title = std::string(app.config.product_name),
        .url = std::string(first_url),
        .size = {1280, 800},
        .min_size = WindowSize{940, 600},
        .visible = visible,
        .titlebar_marker = std::string(TITLEBAR_MARKER),
        .policy_hooks = true,
    });
}

Result<void> create_launch_window(App& app) {
    return app.shell.create_window(WindowOptions{
        .label = std::string(LAUNCH_WINDOW),
        .title = std::string(app.config.product_name),
        .url = local_page_url(LAUNCH_PAGE),
        .size = {300, 340},
        .visible = true,
        .resizable = false,
        .maximizable = false,
        .decorated = false,
        .centered = true,
        .focused = true,
    });
}

}  // namespace velmo
