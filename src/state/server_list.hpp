#pragma once

// The servers the client keeps open, in the user's order: the one the main window shows,
// the connect page for one more while the user adds it, and a server chosen on the connect
// page that has not answered yet. One server is a list of one. Touched on the event-loop
// thread only.
//
// The operations change the list and return what the rest of the client has to do about
// it; server/server_views carries that out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "origin/server_origin.hpp"
#include "state/window_labels.hpp"

namespace velmo {

struct ListedServer {
    ServerOrigin origin;
    std::uint32_t unread = 0;
    // The label of the view that shows the server's pages; empty until it has one.
    std::string view;
    // Its page could not be loaded while another server was shown: it is tried again once
    // the server is shown.
    bool failed = false;
    // Its view is not made yet: at start the servers not shown wait until the page shown
    // has loaded, so that it has the computer to itself.
    bool waiting = false;
};

// A server the user chose on the connect page whose pages have not loaded yet. Nothing is
// saved, listed on the strip or shown as chosen until they do, so giving up on the new
// server (Cancel, a failed load, "Change server…", quitting) leaves the user where they were.
struct ConnectAttempt {
    ServerOrigin server;
    // What the user typed, for the connect page to show again if the attempt ends.
    std::string typed;
    // The server it took the place of, as it was listed; nothing when there was none.
    std::optional<ListedServer> previous;
    // It was added beside the servers listed (at shown), in the view of the page for adding
    // one; back_to is the server shown before.
    bool added = false;
    std::size_t back_to = 0;
};

struct ServerList {
    std::vector<ListedServer> servers;
    // Index of the server shown; 0 when the list is empty.
    std::size_t shown = 0;
    // The view that shows the connect page for a server to add, while it does; the server
    // at shown is the one to go back to.
    std::optional<std::string> adding;
    // The server shown was just chosen on the connect page and has not answered.
    std::optional<ConnectAttempt> connecting;

    // Two or more servers are listed: each has a view of its own, the list is saved in a
    // file of its own, and the badge sums their counts.
    bool several_listed() const { return servers.size() >= 2; }
    // Several servers are listed, or one more is being added: the strip of buttons shows.
    bool shows_strip() const { return several_listed() || adding.has_value(); }
};

enum class MoveDirection { up, down };

// A server to load in a view.
struct ServerLoad {
    std::string view;
    ServerOrigin server;
    // It has just come to the view: the view takes its zoom level and a sign-in begun on
    // the server before is forgotten.
    bool new_server = false;
};

// A view to make in the main window: a waiting server's, or the connect page's when the
// server is empty.
struct ViewToAdd {
    std::string view;
    std::optional<ServerOrigin> server;
};

// What an operation leaves to do, in this order: views made, views closed, pages loaded,
// the view shown, files saved, the badge, tooltip and strip drawn again.
struct ServerListChange {
    std::vector<ViewToAdd> add_views;
    // The view of the connect page for a server to add, which goes.
    std::optional<std::string> close_view;
    // A server taken out of the list: its view goes and its grant is withdrawn.
    std::optional<ListedServer> removed;
    // The removed server's cookies and site data go with it; not when another listed server
    // is on the same host, since the engine keeps them by host name.
    bool forget_data = false;
    std::vector<ServerLoad> loads;
    std::optional<std::string> show_view;
    // servers.json and server.json follow the list.
    bool save_list = false;
    // server.json alone names the server shown.
    bool save_shown = false;
    bool redraw = false;
    // The tray offers adding a server, as it does once two are listed.
    bool offer_adding_in_tray = false;

    bool anything() const {
        return !add_views.empty() || close_view || removed || !loads.empty() || show_view || save_list ||
               save_shown || redraw || offer_adding_in_tray;
    }
    explicit operator bool() const { return anything(); }
};

// The position of the server in the list, if it is listed.
std::optional<std::size_t> index_of(const ServerList& list, const ServerOrigin& server);
// The server shown, if there is one.
std::optional<ServerOrigin> shown_server(const ServerList& list);
// The listed server whose origin the address is on.
std::optional<std::size_t> server_for_address(const ServerList& list, std::string_view address);
// The listed server whose pages the view shows.
std::optional<std::size_t> server_of_view(const ServerList& list, std::string_view view);
// The server whose pages the view (empty: the window's first) shows: with several servers
// its listed one; otherwise the one server, unless the view is the connect page for
// another or a view the server is not in.
std::optional<ServerOrigin> server_in_view(const ServerList& list, std::string_view view);
// The view the main window shows.
std::string shown_view(const ServerList& list);
// A label no listed server's view has: the window's first view when free, else "main/N".
std::string free_view_label(const ServerList& list);
// Gives every listed server a view label; the one shown gets the window's first view.
void assign_views(ServerList& list);
// The sum of all counts, held at the largest count there is.
std::uint32_t total_unread(const ServerList& list);

// Adds the server at the end, or finds it where it is listed already, and shows it.
// Returns its position. For building a list; the client's own list changes through the
// operations below.
std::size_t add_server(ServerList& list, ServerOrigin server);

// Every operation returns what is left to do; an empty change when nothing changed.

// Tries the server the adding view's connect page named, in that view, and shows it; it
// is listed once its page has loaded (confirm_connection). Listed already, it is shown
// where it is.
ServerListChange add_server_in_view(ServerList& list, std::string_view view, ServerOrigin server);
// Takes the server at index out; the one shown stays shown, or, when it was the one
// removed, its neighbour (the next, else the one before). The last server stays.
ServerListChange remove_server(ServerList& list, std::size_t index);
// Swaps the server with its neighbour; the same server stays shown. Nothing at the edge.
ServerListChange move_server(ServerList& list, std::size_t index, MoveDirection direction);
// The one switch: shows the server at index, leaving the connect page for a new server if
// it was shown. The servers that wait get their views, and a page that failed out of sight
// is tried again.
ServerListChange show_server(ServerList& list, std::size_t index);
// Shows the next or the previous server, going round at the ends; nothing with fewer than two.
ServerListChange show_next_server(ServerList& list);
ServerListChange show_previous_server(ServerList& list);
// Tries the server in the place of the one shown ("Change server…"); it replaces it once
// its page has loaded. Listed elsewhere already, it is shown there and the view of the one
// it would have replaced goes back to its server.
ServerListChange replace_shown_server(ServerList& list, ServerOrigin server);
// Opens the connect page for one more server in a view of its own, or shows it when it is
// open. Nothing without a server shown or while one has not answered.
ServerListChange begin_adding(ServerList& list);
// Leaves the connect page for a new server: its view goes, the server shown before is back.
ServerListChange cancel_adding(ServerList& list);
// The servers that wait get their views.
ServerListChange open_waiting_servers(ServerList& list);

// The one server becomes the one chosen on the connect page until it answers. A second
// attempt replaces one that never answered; the server before both stays the one to go
// back to.
ServerListChange begin_connection(ServerList& list, ServerOrigin server);
// A page of the attempted server has loaded at the address: it is the choice now, listed
// and saved.
ServerListChange confirm_connection(ServerList& list, std::string_view address);
// Gives up the attempt that has not answered, with the server before it shown again; an
// added server's view is the page for adding one again.
ServerListChange cancel_connection(ServerList& list);
// The address is on the server being tried.
bool on_attempted_server(const ServerList& list, std::string_view address);
// The server listed at index is one being tried, not yet the user's.
bool is_attempted(const ServerList& list, std::size_t index);

// Sets the count of the listed server; nothing when it is not listed or the count is the same.
ServerListChange set_unread(ServerList& list, const ServerOrigin& server, std::uint32_t count);
// The view's page set its count: its server's, or the one server's.
ServerListChange set_view_unread(ServerList& list, std::string_view view, std::uint32_t count);

}  // namespace velmo
