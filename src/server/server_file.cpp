#include "server/server_file.hpp"

#include "base/translate.hpp"

#include "base/dropped_failure.hpp"

#include <algorithm>

#include "base/file_io.hpp"
#include "server/server_json.hpp"
#include "state/policy_servers.hpp"

namespace velmo {

namespace {

constexpr std::string_view SERVER_FILE_NAME = "server.json";
// Far beyond any honest record; keeps a stray huge file from being read into memory.
constexpr std::size_t SERVER_FILE_LIMIT = 64 * 1024;

std::optional<ServerOrigin> read_saved_server(const std::filesystem::path& path) {
    auto text = read_file(path, SERVER_FILE_LIMIT);
    if (!text) return std::nullopt;
    auto url = read_server_json(*text);
    if (!url) return std::nullopt;
    auto server = normalize_server_url(*url);
    if (!server) return std::nullopt;
    return std::move(server).value();
}

bool is_retired(const ServerOrigin& server, const ServerOrigin& fallback) {
    auto retired = retired_servers();
    return std::any_of(retired.begin(), retired.end(), [&](const ServerOrigin& old) {
        return old == server && !(old == fallback);
    });
}

// The first server the administrator's policy names.
std::optional<ServerOrigin> policy_server(App& app) {
    auto servers = policy_servers(app.facts.policy);
    if (servers.empty()) return std::nullopt;
    return std::move(servers.front());
}

}  // namespace

std::optional<std::filesystem::path> server_file_path(App& app) {
    auto folder = app.facts.config_dir;
    if (!folder) return std::nullopt;
    return *folder / SERVER_FILE_NAME;
}

std::optional<ServerOrigin> load_server(App& app) {
    auto preset = policy_server(app);
    if (preset && app.facts.policy.lock_servers) return preset;
    auto path = server_file_path(app);
    if (!path) return preset ? preset : default_server();
    auto stored = read_saved_server(*path);
    if (!stored) return preset ? preset : default_server();

    auto fallback = default_server();
    if (!fallback) return stored;
    if (is_retired(*stored, *fallback)) {
        // A failed write leaves the retired address in place; the move is tried again next time.
        ignore_retried_later(save_server(app, fallback));
        return fallback;
    }
    return stored;
}

Result<void> save_server(App& app, const std::optional<ServerOrigin>& server) {
    auto path = server_file_path(app);
    if (!path) return fail(translate(NO_CONFIGURATION_FOLDER));
    if (!server) return remove_file(*path);
    if (auto created = create_folders(path->parent_path()); !created) return created;
    return replace_file(*path, write_server_json(server->url_text()));
}

}  // namespace velmo
