#pragma once

// The servers the client keeps open, in the user's order, with the one the main window
// shows and each one's unread-mentions count. Plain values: the shared copy is held in
// SharedState and changed under its lock.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/guarded.hpp"
#include "origin/server_origin.hpp"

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

struct ServerList {
    std::vector<ListedServer> servers;
    // Index of the server shown; 0 when the list is empty.
    std::size_t shown = 0;
    // The view that shows the connect page for a server to add, while it does; the server
    // at shown is the one to go back to.
    std::optional<std::string> adding;
};

// The shared list of this run.
using ServerListState = Guarded<ServerList>;

enum class MoveDirection { up, down };

// The position of the server in the list, if it is listed.
std::optional<std::size_t> index_of(const ServerList& list, const ServerOrigin& server);
// The server shown, if there is one.
std::optional<ServerOrigin> shown_server(const ServerList& list);
// The listed server whose origin the address is on.
std::optional<std::size_t> server_for_address(const ServerList& list, std::string_view address);

// Adds the server at the end, or finds it where it is listed already, and shows it.
// Returns its position.
std::size_t add_server(ServerList& list, ServerOrigin server);
// Takes the server at index out; the one shown stays shown, or, when it was the one
// removed, its neighbour (the next, else the one before). False when index is out of range.
bool remove_server(ServerList& list, std::size_t index);
// Swaps the server with its neighbour; the same server stays shown. False at the edge.
bool move_server(ServerList& list, std::size_t index, MoveDirection direction);
// Shows the server at index; false when out of range or shown already.
bool show_server(ServerList& list, std::size_t index);
// Shows the next or the previous server, going round at the ends; false with fewer than two.
bool show_next_server(ServerList& list);
bool show_previous_server(ServerList& list);
// Puts the server in the place of the one shown ("Change server…"). Listed elsewhere
// already, it is shown there and the one it would have replaced stays.
void replace_shown_server(ServerList& list, ServerOrigin server);
// Sets the count of the listed server; false when it is not listed or the count is the same.
bool set_unread(ServerList& list, const ServerOrigin& server, std::uint32_t count);
// The listed server whose pages the view shows.
std::optional<std::size_t> server_of_view(const ServerList& list, std::string_view view);
// The sum of all counts, held at the largest count there is.
std::uint32_t total_unread(const ServerList& list);

}  // namespace velmo
