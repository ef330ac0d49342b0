#include "server/server_capability.hpp"

#include "shell/window_permissions.hpp"

namespace velmo {

namespace {

bool is_ascii_alphanumeric(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::vector<std::string> server_permissions() {
    return {
        "allow-notify",
        "allow-set-badge",
        "allow-open-privacy-settings",
        std::string(PERMISSION_START_DRAGGING),
        std::string(PERMISSION_TOGGLE_MAXIMIZE_BY_DRAG),
        std::string(PERMISSION_MINIMIZE),
        std::string(PERMISSION_TOGGLE_MAXIMIZE),
        std::string(PERMISSION_IS_MAXIMIZED),
        std::string(PERMISSION_CLOSE),
        "allow-change-server",
        "allow-update-status",
        "allow-install-update",
        "allow-app-version",
        "allow-begin-browser-login",
    };
}

}  // namespace

std::string server_capability_identifier(const ServerOrigin& server) {
    std::string identifier = "server-";
    for (char c : server.origin_text()) {
        // One "-" per character: UTF-8 continuation bytes add nothing. (Hosts are held in
        // their ASCII form, so this is a safeguard.)
        if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
        identifier += is_ascii_alphanumeric(c) ? c : '-';
    }
    return identifier;
}

Capability server_capability(const ServerOrigin& server) {
    auto origin = server.origin_text();
    return Capability{
        .identifier = server_capability_identifier(server),
        .windows = {std::string(MAIN_WINDOW)},
        .remote_patterns = {origin, origin + "/*"},
        .local = true,
        .permissions = server_permissions(),
    };
}

Result<void> register_server_capability(App& app, const ServerOrigin& server) {
    return app.shell.add_capability(server_capability(server));
}

}  // namespace velmo
