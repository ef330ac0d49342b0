#include "server_choice/server_capability.hpp"

#include "grants/window_permissions.hpp"
#include "shell/local_pages.hpp"
#include "state/command_entry.hpp"

namespace velmo {

namespace {

bool is_ascii_alphanumeric(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The server's desktop integrations, the window operations, then the rest of its commands.
std::vector<std::string> server_permissions(std::span<const CommandEntry> commands) {
    auto permissions = permissions_for(commands, Caller::server_integration);
    for (const auto& operation : WINDOW_OPERATIONS) permissions.emplace_back(operation.permission);
    for (auto& permission : permissions_for(commands, Caller::server_page)) permissions.push_back(std::move(permission));
    return permissions;
}

}  // namespace

std::string server_capability_identifier(const ServerOrigin& server) {
    return "server-" + server_capability_identifier_part(server.origin_text());
}

std::string server_capability_identifier_part(std::string_view text) {
    std::string identifier;
    for (char c : text) {
        // One "-" per character: UTF-8 continuation bytes add nothing. (Hosts are held in
        // their ASCII form, so this is a safeguard.)
        if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
        identifier += is_ascii_alphanumeric(c) ? c : '-';
    }
    return identifier;
}

Capability server_capability(const ServerOrigin& server, std::span<const CommandEntry> commands,
                             std::string_view view) {
    auto origin = server.origin_text();
    auto identifier = server_capability_identifier(server);
    // A grant of another view is another capability.
    if (view != MAIN_WINDOW) identifier.append("-in-").append(server_capability_identifier_part(view));
    return Capability{
        .identifier = std::move(identifier),
        .windows = {std::string(view)},
        .remote_patterns = {origin, origin + "/*"},
        .local = true,
        .permissions = server_permissions(commands),
        // The connect page, not the page for an unreachable server, which has its own grant.
        .local_pages = {std::string(CONNECT_PAGE)},
    };
}

Result<void> register_server_capability(App& app, const ServerOrigin& server) {
    if (auto added = app.grants.add(server_capability(server, app.commands)); !added) return added;
    // The pages notify through the web's own API as well as through notify.
    app.state.web_notification_origins = {server.origin_text()};
    return {};
}

}  // namespace velmo
