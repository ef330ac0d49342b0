/*
 * Builds the capabilities of the client's own pages, each tying permissions to a window and to
 * named local pages. Command permissions are looked up in the command table by the kind of page
 * that calls, while the default permissions and the window buttons come from fixed constants. The
 * whole list is built anew on each call.
 */
#include "bridge/built_in_grants.hpp"

#include "state/app.hpp"
#include "commands/command_table.hpp"
#include "grants/grants.hpp"
#include "shell/local_pages.hpp"

namespace velmo {
namespace {

// Fills in what these grants have in common: one window, no remote patterns and the local flag. A
// grant for further windows adds them to the result.
Capability local_capability(std::string identifier, std::string_view window, std::vector<std::string> permissions,
                            std::vector<std::string> pages) {
    return Capability{
        .identifier = std::move(identifier),
        .windows = {std::string(window)},
        .remote_patterns = {},
        .local = true,
        .permissions = std::move(permissions),
        .local_pages = std::move(pages),
    };
}

std::vector<std::string> pages(std::initializer_list<std::string_view> names) {
    return {names.begin(), names.end()};
}

}  // namespace

std::vector<Capability> built_in_capabilities() {
    auto defaults = local_capability("default", MAIN_WINDOW,
                                     std::vector<std::string>(DEFAULT_PERMISSIONS.begin(), DEFAULT_PERMISSIONS.end()),
                                     pages({CONNECT_PAGE, LAUNCH_PAGE}));
    // The default grant names both the connect and the launch page, so it needs the launch window
    // besides the main one.
    defaults.windows.emplace_back(LAUNCH_WINDOW);
    // Held in a variable because the three window buttons must join the command permissions before
    // the list is moved into its capability.
    auto connect_page = permissions_for(command_table(), Caller::connect_page);
    for (auto permission : {PERMISSION_CLOSE, PERMISSION_MINIMIZE, PERMISSION_TOGGLE_MAXIMIZE})
        connect_page.emplace_back(permission);
    return {
        std::move(defaults),
        local_capability("main-window", MAIN_WINDOW, std::move(connect_page), pages({CONNECT_PAGE})),
        local_capability("launch-window", LAUNCH_WINDOW, permissions_for(command_table(), Caller::launch_page),
                         pages({LAUNCH_PAGE})),
        // The main window's own title bar serves it; it needs no window operation.
        local_capability("unreachable-server", MAIN_WINDOW,
                         permissions_for(command_table(), Caller::unreachable_page), pages({UNREACHABLE_PAGE})),
        local_capability("stopped-page", MAIN_WINDOW, permissions_for(command_table(), Caller::stopped_page),
                         pages({STOPPED_PAGE})),
    };
}

}  // namespace velmo
