/*
 * Builds the tray menu and carries out the items chosen from it. build_tray assembles the items
 * according to the administrator's policy and the number of servers kept; the shell receives them
 * with their ids. handle_tray_menu later gets such an id back and tries it against the fixed
 * items, the server items and the page reload in turn. Ids are the only link between the two
 * halves, so an item added to one needs its branch in the other.
 */
#include "client/tray.hpp"

#include <charconv>
#include <optional>

#include "base/dropped_failure.hpp"
#include "base/placeholders.hpp"
#include "base/translate.hpp"
#include "presenting/notifications.hpp"
#include "presenting/showing_main_window.hpp"
#include "presenting/unread_count.hpp"
#include "server_choice/connect_commands.hpp"
#include "server_choice/page_processes.hpp"
#include "server_choice/server_views.hpp"
#include "updater/background_checks.hpp"
#include "updater/pending_install.hpp"

namespace velmo {
namespace {

// "{}" is the product name.
constexpr std::string_view OPEN_LABEL = N_("Open {}");
// N_ only marks the text for translation; translate looks it up when the menu is built, after main
// has started the translations.
constexpr std::string_view CHANGE_LABEL = N_("Change server\u2026");
constexpr std::string_view CHECK_UPDATES_LABEL = N_("Check for updates\u2026");
constexpr std::string_view COULD_NOT_CHECK = N_("Couldn't check for updates");
constexpr std::string_view QUIT_LABEL = N_("Quit {}");

MenuItem item(std::string_view id, std::string label, bool enabled = true) {
    return MenuItem{std::string(id), std::move(label), enabled};
}

// The window's own menu lives in the window it would open.
MenuItem outside_window_menu(MenuItem item) {
    item.in_window_menu = false;
    return item;
}

// The label is translated before the name is filled in, because the translation is looked up by
// the text that still holds "{}".
std::string with_product(std::string_view label, std::string_view product_name) {
    return fill_placeholders(translate(label), {product_name});
}

// The position from 1 after the prefix, as an index.
std::optional<std::size_t> position_after(std::string_view id, std::string_view prefix) {
    if (!id.starts_with(prefix)) return std::nullopt;
    const auto digits = id.substr(prefix.size());
    std::size_t position = 0;
    // The whole rest of the id must be a number: "3" gives index 2, while "", "0", "3x" and a
    // number too large for size_t give nothing.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), position);
    if (error != std::errc{} || end != digits.data() + digits.size() || position == 0) return std::nullopt;
    return position - 1;
}

// The items of the strip of servers, its keys and its menus; false for any other id.
bool handle_server_item(App& app, std::string_view id) {
    if (id == NEXT_SERVER_ITEM) {
        show_next_server(app);
    } else if (id == PREVIOUS_SERVER_ITEM) {
        show_previous_server(app);
    } else if (id.starts_with(SHOW_SERVER_AT_ITEM_PREFIX)) {
        // This item passes on the rest of its id as text; the branches below need a valid
        // position, and an id whose number is malformed falls through to false.
        show_listed_server_at(app, id.substr(SHOW_SERVER_AT_ITEM_PREFIX.size()));
    } else if (auto shown = position_after(id, SHOW_SERVER_ITEM_PREFIX)) {
        show_listed_server(app, *shown);
    } else if (auto up = position_after(id, MOVE_UP_ITEM_PREFIX)) {
        move_listed_server(app, *up, MoveDirection::up);
    } else if (auto down = position_after(id, MOVE_DOWN_ITEM_PREFIX)) {
        move_listed_server(app, *down, MoveDirection::down);
    } else if (auto removed = position_after(id, REMOVE_ITEM_PREFIX)) {
        remove_listed_server(app, *removed);
    } else {
        return false;
    }
    return true;
}

}  // namespace

Result<void> build_tray(App& app) {
    const auto product = app.config.product_name;
    auto open = outside_window_menu(item(OPEN_ITEM, with_product(OPEN_LABEL, product)));
    auto change = item(CHANGE_ITEM, translate(CHANGE_LABEL));
    auto check_updates = item(CHECK_UPDATES_ITEM, translate(CHECK_UPDATES_LABEL));
    // Starts disabled, with the label that says there is no update.
    auto restart = item(RESTART_ITEM, translate(NO_UPDATE_LABEL), false);
    auto quit = item(QUIT_ITEM, with_product(QUIT_LABEL, product));
    // A default-constructed item, without id or label, stands for a separator.
    const MenuItem separator{};

    // What the administrator's policy fixes is not offered.
    std::vector<MenuItem> items{std::move(open)};
    // With one server the tray menu is as it always was: adding a server is offered in the
    // window's own menu, and in the tray's once several are kept.
    std::vector<std::pair<std::string, MenuItem>> window_only;
    if (!app.facts.policy.lock_servers) {
        items.push_back(std::move(change));
        auto add = add_server_item();
        if (app.state.servers.several_listed()) {
            items.push_back(std::move(add));
        } else {
            // Kept out of the tray's items and handed over separately, paired with the id of the
            // change item.
            window_only.emplace_back(std::string(CHANGE_ITEM), std::move(add));
        }
    }
    items.push_back(separator);
    // The second separator belongs to this block, so leaving the update items out does not put two
    // separators side by side. With servers locked and updates off, the menu is open, separator,
    // quit.
    if (!app.facts.policy.updates_off) {
        items.push_back(std::move(check_updates));
        items.push_back(std::move(restart));
        items.push_back(separator);
    }
    items.push_back(std::move(quit));

    // The tooltip starts with a count of zero. The quit item's id is passed on its own besides
    // being in the list.
    TrayOptions tray{tray_tooltip(product, 0), std::move(items), !app.config.window_icon_rgba.empty(),
                     std::string(QUIT_ITEM), std::move(window_only)};
    return app.shell.create_tray(tray);
}

void handle_tray_menu(App& app, std::string_view id) {
    if (id == OPEN_ITEM) {
        show_main_window(app);
    } else if (id == CHANGE_ITEM) {
        // The result is dropped: a failure here does not stop the client.
        ignore_in_passing(reset_server_choice(app));
    } else if (id == ADD_SERVER_ITEM) {
        ignore_in_passing(add_server_page(app));
    } else if (handle_server_item(app, id)) {
        // handle_server_item has already acted by the time its result is tested; true means the id
        // was one of its own, and the main window is then brought up to show the outcome.
        show_main_window(app);
    } else if (reload_page_item(app, id)) {
    } else if (id == CHECK_UPDATES_ITEM && !app.facts.policy.updates_off) {
        // The policy is tested here as well as in build_tray, so this id starts no check while
        // updates are off. The callback turns the reason it is given into a notification.
        check_for_update(app, true, [](App& app, const std::string& reason) {
            notify_plain(app, translate(COULD_NOT_CHECK), reason);
        });
    } else if (id == RESTART_ITEM) {
        install_pending_update(app);
    } else if (id == QUIT_ITEM) {
        app.shell.exit(0, std::nullopt);
    }
}

}  // namespace velmo
