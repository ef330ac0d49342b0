/*
 * Decides which server the client starts from and stores the choice in the configuration folder. A
 * server set by a locking policy comes first, then the saved one, then the policy's first server,
 * then the default. Loading can also write: a saved address that has been retired is replaced by
 * the default through save_server.
 */
#include "server_choice/server_file.hpp"

#include "base/translate.hpp"

#include "base/dropped_failure.hpp"

#include <algorithm>

#include "server_choice/server_json.hpp"
#include "state/policy_servers.hpp"

namespace velmo {

namespace {

constexpr std::string_view SERVER_FILE_NAME = "server.json";
// Far beyond any honest record; keeps a stray huge file from being read into memory.
constexpr std::size_t SERVER_FILE_LIMIT = 64 * 1024;
constexpr std::string_view CANNOT_SAVE_SERVER = "cannot save the server choice";

std::optional<ServerOrigin> read_saved_server(App& app, const std::filesystem::path& path) {
    auto text = app.saved.read(path, SERVER_FILE_LIMIT);
    if (!text) return std::nullopt;
    auto url = read_server_json(*text);
    if (!url) return std::nullopt;
    // The saved text goes through the same check as a typed address; if it fails, the file counts
    // as holding no choice.
    auto server = normalize_server_url(*url);
    if (!server) return std::nullopt;
    return std::move(server).value();
}

bool is_retired(const ServerOrigin& server, const ServerOrigin& fallback) {
    auto retired = retired_servers();
    return std::any_of(retired.begin(), retired.end(), [&](const ServerOrigin& old) {
        // A default that is itself on the retired list is left out, or each load would replace it
        // with itself and write the file again.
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
    // The lock takes effect here only when the policy names a server; otherwise the saved choice
    // is still read.
    if (preset && app.facts.policy.lock_servers) return preset;
    auto path = server_file_path(app);
    if (!path) return preset ? preset : default_server();
    auto stored = read_saved_server(app, *path);
    if (!stored) return preset ? preset : default_server();

    auto fallback = default_server();
    // Without a default there is nothing to move to, so even a retired address stays in use.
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
    app.saved.write(*path, server ? std::optional(write_server_json(server->url_text())) : std::nullopt,
                    CANNOT_SAVE_SERVER);
    return {};
}

}  // namespace velmo
