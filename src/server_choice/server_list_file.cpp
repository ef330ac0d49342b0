#include "server_choice/server_list_file.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/log.hpp"
#include "base/utf8.hpp"
#include "server_choice/server_file.hpp"
#include "state/policy_servers.hpp"

namespace velmo {
namespace {

using json = nlohmann::json;

constexpr std::string_view SERVER_LIST_FILE_NAME = "servers.json";
constexpr std::string_view SERVERS_KEY = "servers";
// Room for far more servers than anyone keeps open.
constexpr std::size_t SERVER_LIST_FILE_LIMIT = 256 * 1024;
constexpr std::string_view CANNOT_SAVE_LIST = "cannot save the list of servers";
constexpr std::string_view UNREADABLE_LIST = "cannot read the list of servers, using server.json alone: ";

ServerList list_of(const std::vector<ServerOrigin>& servers) {
    ServerList list;
    for (const auto& server : servers) list.servers.push_back(ListedServer{server, 0, {}, false});
    return list;
}

// The list file's servers; nothing when there is no file or it cannot be used (told).
std::optional<std::vector<ServerOrigin>> read_list_file(App& app) {
    auto path = server_list_path(app);
    if (!path) return std::nullopt;
    auto text = app.saved.read(*path, SERVER_LIST_FILE_LIMIT);
    std::error_code error;
    if (!text && !std::filesystem::exists(*path, error)) return std::nullopt;
    auto servers = text ? read_server_list_json(*text) : std::nullopt;
    if (!servers) log_line(std::string(UNREADABLE_LIST).append(path->string()));
    return servers;
}

}  // namespace

std::optional<std::filesystem::path> server_list_path(App& app) {
    auto folder = app.facts.config_dir;
    if (!folder) return std::nullopt;
    return *folder / SERVER_LIST_FILE_NAME;
}

std::optional<std::vector<ServerOrigin>> read_server_list_json(std::string_view text) {
    if (to_valid_utf8(text) != text) return std::nullopt;
    const json document = json::parse(text.begin(), text.end(), nullptr, false);
    if (!document.is_object()) return std::nullopt;
    const auto member = document.find(SERVERS_KEY);
    if (member == document.end() || !member->is_array() || member->empty()) return std::nullopt;
    std::vector<ServerOrigin> servers;
    for (const auto& entry : *member) {
        if (!entry.is_string()) return std::nullopt;
        auto server = normalize_server_url(entry.get<std::string>());
        if (!server) return std::nullopt;
        if (std::find(servers.begin(), servers.end(), server.value()) != servers.end()) return std::nullopt;
        servers.push_back(std::move(server).value());
    }
    return servers;
}

std::string write_server_list_json(const ServerList& list) {
    json urls = json::array();
    for (const auto& server : list.servers) urls.push_back(server.origin.url_text());
    return json{{SERVERS_KEY, std::move(urls)}}.dump();
}

ServerList load_server_list(App& app) {
    auto saved = load_server(app);
    const auto preset = policy_servers(app.facts.policy);
    const bool locked = servers_locked(app.facts.policy);

    ServerList list;
    if (locked) {
        list = list_of(preset);
    } else if (auto listed = read_list_file(app)) {
        list = list_of(*listed);
    } else if (preset.size() > 1) {
        list = list_of(preset);
    }
    // The server an older client (or this one with a single server) chose last is never lost.
    if (saved) {
        if (locked) {
            list.shown = index_of(list, *saved).value_or(0);
        } else {
            add_server(list, *saved);
        }
    }
    return list;
}

Result<void> save_server_list(App& app, const ServerList& list) {
    if (servers_locked(app.facts.policy)) return {};
    auto path = server_list_path(app);
    if (!path) return fail(std::string(NO_CONFIGURATION_FOLDER));
    app.saved.write(*path, !list.several_listed() ? std::nullopt : std::optional(write_server_list_json(list)),
                    CANNOT_SAVE_LIST);
    return {};
}

}  // namespace velmo
