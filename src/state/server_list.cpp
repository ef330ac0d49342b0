#include "state/server_list.hpp"

#include <limits>
#include <utility>

namespace velmo {

std::optional<std::size_t> index_of(const ServerList& list, const ServerOrigin& server) {
    for (std::size_t i = 0; i < list.servers.size(); ++i) {
        if (list.servers[i].origin == server) return i;
    }
    return std::nullopt;
}

std::optional<ServerOrigin> shown_server(const ServerList& list) {
    if (list.shown >= list.servers.size()) return std::nullopt;
    return list.servers[list.shown].origin;
}

std::optional<std::size_t> server_for_address(const ServerList& list, std::string_view address) {
    for (std::size_t i = 0; i < list.servers.size(); ++i) {
        if (on_server(list.servers[i].origin, address)) return i;
    }
    return std::nullopt;
}

std::size_t add_server(ServerList& list, ServerOrigin server) {
    auto found = index_of(list, server);
    if (!found) {
        list.servers.push_back(ListedServer{std::move(server), 0, {}, false});
        found = list.servers.size() - 1;
    }
    list.shown = *found;
    return *found;
}

bool remove_server(ServerList& list, std::size_t index) {
    if (index >= list.servers.size()) return false;
    list.servers.erase(list.servers.begin() + static_cast<std::ptrdiff_t>(index));
    if (list.shown > index) {
        --list.shown;
    } else if (list.shown == index && list.shown >= list.servers.size()) {
        list.shown = list.servers.empty() ? 0 : list.servers.size() - 1;
    }
    return true;
}

bool move_server(ServerList& list, std::size_t index, MoveDirection direction) {
    if (index >= list.servers.size()) return false;
    if (direction == MoveDirection::up && index == 0) return false;
    if (direction == MoveDirection::down && index + 1 >= list.servers.size()) return false;
    const std::size_t other = direction == MoveDirection::up ? index - 1 : index + 1;
    std::swap(list.servers[index], list.servers[other]);
    if (list.shown == index) {
        list.shown = other;
    } else if (list.shown == other) {
        list.shown = index;
    }
    return true;
}

bool show_server(ServerList& list, std::size_t index) {
    if (index >= list.servers.size() || index == list.shown) return false;
    list.shown = index;
    return true;
}

bool show_next_server(ServerList& list) {
    if (list.servers.size() < 2) return false;
    list.shown = (list.shown + 1) % list.servers.size();
    return true;
}

bool show_previous_server(ServerList& list) {
    if (list.servers.size() < 2) return false;
    list.shown = (list.shown + list.servers.size() - 1) % list.servers.size();
    return true;
}

void replace_shown_server(ServerList& list, ServerOrigin server) {
    if (auto found = index_of(list, server)) {
        list.shown = *found;
        return;
    }
    if (list.shown >= list.servers.size()) {
        add_server(list, std::move(server));
        return;
    }
    auto& shown = list.servers[list.shown];
    shown = ListedServer{std::move(server), 0, std::move(shown.view), false};
}

bool set_unread(ServerList& list, const ServerOrigin& server, std::uint32_t count) {
    auto found = index_of(list, server);
    if (!found || list.servers[*found].unread == count) return false;
    list.servers[*found].unread = count;
    return true;
}

std::optional<std::size_t> server_of_view(const ServerList& list, std::string_view view) {
    for (std::size_t i = 0; i < list.servers.size(); ++i) {
        if (list.servers[i].view == view) return i;
    }
    return std::nullopt;
}

std::uint32_t total_unread(const ServerList& list) {
    constexpr std::uint32_t most = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t total = 0;
    for (const auto& server : list.servers) total = server.unread > most - total ? most : total + server.unread;
    return total;
}

}  // namespace velmo
