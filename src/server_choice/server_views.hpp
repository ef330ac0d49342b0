#pragma once

// Several servers in one main window: each listed server's pages live in a view of their
// own, loaded at start and kept to their server, and the window shows one of them with a
// strip of buttons for all. With one server nothing of it shows: the window's first view
// is the client as it always was.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/translate.hpp"
#include "origin/server_origin.hpp"
#include "state/app.hpp"

namespace velmo {

inline constexpr std::string_view MOVE_UP_LABEL = N_("Move up");
inline constexpr std::string_view MOVE_DOWN_LABEL = N_("Move down");
inline constexpr std::string_view REMOVE_SERVER_LABEL = N_("Remove server\u2026");
inline constexpr std::string_view REMOVE_SERVER_TITLE = N_("Remove server");
inline constexpr std::string_view REMOVE_SERVER_QUESTION =
    N_("Remove {} from the list? Its cookies and other data on this computer are removed as well.");
inline constexpr std::string_view REMOVE_LABEL = N_("Remove");
inline constexpr std::string_view CANCEL_LABEL = N_("Cancel");
// What a screen reader says for a strip button: the host, then its unread count.
inline constexpr std::string_view SERVER_BUTTON_NAME = "{}";
inline constexpr std::string_view SERVER_BUTTON_NAME_WITH_COUNT = N_("{}, {} unread");

// The menu item that opens the connect page for one more server: in the windows' own menu,
// and in the tray's once several servers are listed.
inline constexpr std::string_view ADD_SERVER_ITEM = "add-server";
inline constexpr std::string_view ADD_SERVER_LABEL = N_("Add server\u2026");

// The menu item that adds a server.
MenuItem add_server_item();

// The items of the strip's menus, with the position from 1 after the prefix.
// The first item of a strip button's menu, which names its server and does nothing.
inline constexpr std::string_view SERVER_NAME_ITEM_PREFIX = "server-name-";
inline constexpr std::string_view MOVE_UP_ITEM_PREFIX = "move-up-server-";
inline constexpr std::string_view MOVE_DOWN_ITEM_PREFIX = "move-down-server-";
inline constexpr std::string_view REMOVE_ITEM_PREFIX = "remove-server-";
// The item that shows a server named by its origin text (a notification's click).
inline constexpr std::string_view SHOW_SERVER_AT_ITEM_PREFIX = "show-server-at-";

// Carries out what a change of the server list leaves to do: the views made and closed,
// pages loaded, the view shown, the list and the shown server saved, and the badge, tooltip
// and strip drawn again. Fails when the connect page's view cannot be made, or a new
// server's page cannot be loaded.
Result<void> apply_server_change(App& app, const ServerListChange& change);

// The server whose pages the view shows: with several servers its listed one, otherwise
// the server the main window is connected to.
std::optional<ServerOrigin> server_of_view(App& app, std::string_view view);
// The view the main window shows.
std::string shown_view(App& app);

// The built-in pages a view of the main window may show (the connect page, the page for an
// unreachable server) get there what they get in the window's first view.
Result<void> grant_view_pages(App& app, std::string_view view);
// Puts the server's grant on its own view only, and lets every listed server's pages show
// the web's notifications.
Result<void> grant_listed_server(App& app, const ServerOrigin& server, std::string_view view);
// The longest the servers not shown wait at start for the page shown to load.
inline constexpr std::chrono::milliseconds OTHER_SERVERS_LATEST{3000};
// How long after the page shown has loaded they wait: the window shows that page in the
// frames just after, and starting their web processes would hold those frames back.
inline constexpr std::chrono::milliseconds OTHER_SERVERS_AFTER_PAGE{300};

// Start-up with several servers: every server's grant and the strip at once; the servers not
// shown wait for their views until the page shown has loaded (open_waiting_servers).
Result<void> open_listed_servers(App& app);
// The views of the servers that wait, each loading its landing page: once the page shown
// has loaded or failed, when the user turns to another server, and at the latest
// OTHER_SERVERS_LATEST after start. Nothing when none waits.
void open_waiting_servers(App& app);
// The page shown has loaded: the servers that wait load OTHER_SERVERS_AFTER_PAGE later.
void open_waiting_servers_soon(App& app);

// Shows the listed server at index; the shown server is saved to server.json. The strip,
// the keys, notifications, links to another listed server and sign-in all switch here.
void show_listed_server(App& app, std::size_t index);
// Shows the server wherever it is listed and gives its view; nothing when it is not open.
std::optional<std::string> switch_to_server(App& app, const ServerOrigin& server);
// Shows the listed server with that origin text.
void show_listed_server_at(App& app, std::string_view origin_text);
void show_next_server(App& app);
void show_previous_server(App& app);
void move_listed_server(App& app, std::size_t index, MoveDirection direction);
// Takes the server out of the list, closes its view and forgets its cookies and site data.
void remove_listed_server(App& app, std::size_t index);

// The view showing the connect page for a new server, if it is that one.
bool is_adding_view(App& app, std::string_view view);
// Opens the connect page for one more server beside the ones listed, or shows it.
Result<void> begin_adding_server(App& app);
// Adds the server the connect page in the adding view names, and shows it there.
Result<void> connect_added_server(App& app, std::string_view view, const ServerOrigin& server);
// Leaves the connect page for a new server: its view goes, the server shown before is back.
void cancel_adding(App& app);
// The server on the shown view's connect page replaces the shown one in the list.
Result<void> replace_shown_listed_server(App& app, const ServerOrigin& server);

// A server not shown could not load its page: the engine's page about it stays until the
// server is shown, which tries again. False when the view is not such a server's.
bool note_failure_out_of_sight(App& app, std::string_view view, std::string_view address);
// A page in a view not shown asks to try its server again (the page about an unreachable
// server, left behind when the user switched away): the server is tried once shown, or
// when the network comes back. False when the view is the one shown.
bool retry_when_shown(App& app, std::string_view view);
// The network is back: the servers that failed out of sight try again.
void retry_failed_out_of_sight(App& app);

// The view's page set its unread count: the launcher shows the sum, the tray tooltip the
// sum and each server's, the strip button its own.
void set_view_unread(App& app, std::string_view view, std::uint32_t count);
// The badge, the tooltip and the strip as the list is now.
void show_server_list(App& app);
// Another listed server's page: the window switches to that server and opens the address
// in its view. False when the address belongs to no other listed server.
bool open_on_listed_server(App& app, std::string_view view, std::string_view address);
// The item that shows the server the view belongs to, for a notification's click; empty
// with fewer than two servers.
std::string show_item_of_view(App& app, std::string_view view);

}  // namespace velmo
