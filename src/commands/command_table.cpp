/*
 * Defines the commands that pages may call as one table whose rows hold a name, the callers
 * allowed, the parameters and the function to run. The run_ functions stand between the dispatcher
 * and the features: they pick decoded arguments by position and give back JSON or an error.
 * Lookup, permission names and the list of permissions read the same table, so a new row reaches
 * each of them. A row's parameter list and the positions its function reads have to change
 * together.
 */
#include "commands/command_table.hpp"

#include <array>
#include <optional>

#include "base/translate.hpp"
#include "commands/notify.hpp"
#include "commands/privacy_settings.hpp"
#include "commands/set_badge.hpp"
#include "handoff/browser_login.hpp"
#include "server_choice/connect_commands.hpp"
#include "server_choice/page_processes.hpp"
#include "server_choice/server_views.hpp"
#include "server_choice/unreachable_server.hpp"
#include "updater/update_commands.hpp"

namespace velmo {
namespace {

using Json = nlohmann::ordered_json;
using Args = std::vector<Argument>;

// The index is the parameter's place in the command's row. An index past the end or a type other
// than the one held throws, as at() and std::get do, and the reference lasts only as long as args.
const std::string& text_at(const Args& args, std::size_t i) { return std::get<std::string>(args.at(i)); }
std::uint32_t u32_at(const Args& args, std::size_t i) { return std::get<std::uint32_t>(args.at(i)); }
const std::optional<Bytes>& bytes_at(const Args& args, std::size_t i) { return std::get<std::optional<Bytes>>(args.at(i)); }

// For commands with no answer of their own: success becomes JSON null, a failure keeps its error
// text.
Result<Json> nothing(Result<void> result) {
    if (!result) return fail(result.error());
    return Json(nullptr);
}

template <class T>
Json optional_json(const std::optional<T>& value) {
    // An empty value stays in the answer as null, so the page finds the key either way.
    return value ? Json(*value) : Json(nullptr);
}

constexpr std::array<Parameter, 1> URL_PARAMETERS{{{"url", ArgumentKind::string}}};
// The order fixes the positions run_notify reads: title 0, body 1, image 2.
constexpr std::array<Parameter, 3> NOTIFY_PARAMETERS{{
    {"title", ArgumentKind::string},
    {"body", ArgumentKind::string},
    {"image", ArgumentKind::optional_bytes},
}};
// Read by run_set_badge as count at 0 and overlay at 1; a missing overlay arrives as an empty
// optional.
constexpr std::array<Parameter, 2> BADGE_PARAMETERS{{
    {"count", ArgumentKind::u32},
    {"overlay", ArgumentKind::optional_bytes},
}};
constexpr std::array<Parameter, 1> KIND_PARAMETERS{{{"kind", ArgumentKind::string}}};

Result<Json> run_current_server(App& app, const Call& call, const Args&) {
    CurrentServer server = current_server(app, call.window_label);
    Json result = Json::object();
    // The url key is present even when unset, as null, whereas error, adding and back_to below
    // appear only when they apply.
    result["url"] = optional_json(server.url);
    result["dev"] = server.dev;
    result["back"] = server.back;
    result["tray"] = server.tray;
    // The server tried last did not load: url is the text typed, error the reason.
    if (server.error) result["error"] = *server.error;
    // The page adds a server to those open: empty, with the way back to the one shown.
    if (server.adding) result["adding"] = true;
    if (server.back_to) result["back_to"] = *server.back_to;
    return result;
}

Result<Json> run_connect(App& app, const Call& call, const Args& args) {
    // The attempt is tied to the window that asked, so a call without a label is refused before
    // its address is read.
    if (call.window_label.empty()) return fail(translate(NO_CALLING_WINDOW_TEXT));
    return nothing(connect(app, call.window_label, text_at(args, 0)));
}

Result<Json> run_cancel_connect(App& app, const Call& call, const Args&) {
    // Cancelling is tied to the calling window's label too, so an empty one is refused.
    if (call.window_label.empty()) return fail(translate(NO_CALLING_WINDOW_TEXT));
    return nothing(cancel_connect(app, call.window_label));
}

Result<Json> run_change_server(App& app, const Call&, const Args&) { return nothing(change_server(app)); }

Result<Json> run_begin_browser_login(App& app, const Call&, const Args&) { return nothing(begin_browser_login(app)); }

// The keys phase and downloaded carry plain values; version and total are null when unset.
Result<Json> run_startup_status(App& app, const Call&, const Args&) {
    StartupStatus status = startup_status(app);
    Json result = Json::object();
    result["phase"] = status.phase;
    result["version"] = optional_json(status.version);
    result["downloaded"] = status.downloaded;
    result["total"] = optional_json(status.total);
    return result;
}

Result<Json> run_update_status(App& app, const Call&, const Args&) {
    Json result = Json::object();
    result["version"] = optional_json(update_status(app));
    return result;
}

Result<Json> run_install_update(App& app, const Call&, const Args&) {
    // The null that follows says only that the call was made, not how the installation goes.
    install_update(app);
    return Json(nullptr);
}

Result<Json> run_notify(App& app, const Call& call, const Args& args) {
    // The window's label goes along so that a click can lead back to the server of the view that
    // sent it.
    notify(app, text_at(args, 0), text_at(args, 1), bytes_at(args, 2), call.window_label);
    return Json(nullptr);
}

Result<Json> run_set_badge(App& app, const Call& call, const Args& args) {
    set_badge(app, u32_at(args, 0), bytes_at(args, 1), call.window_label);
    return Json(nullptr);
}

Result<Json> run_open_privacy_settings(App& app, const Call&, const Args& args) {
    return nothing(open_privacy_settings(app, text_at(args, 0)));
}

Result<Json> run_unreachable_server(App& app, const Call&, const Args&) {
    // Having no failure to report is an answer too: null rather than an error.
    auto failure = unreachable_server(app);
    if (!failure) return Json(nullptr);
    Json result = Json::object();
    result["server"] = failure->server;
    result["reason"] = failure->reason;
    result["repeats"] = failure->repeats;
    result["next_try"] = failure->next_try_seconds;
    result["can_change_server"] = failure->can_change_server;
    // The certificate key exists only when the failure carries such details, so a page has to test
    // for it.
    if (const auto& certificate = failure->certificate) {
        result["certificate"] = Json{
            {"subject", certificate->subject},         {"issuer", certificate->issuer},
            {"valid_from", certificate->valid_from},   {"valid_until", certificate->valid_until},
            {"fingerprint", certificate->fingerprint}, {"problems", certificate->problems},
            {"advice", certificate->advice},
        };
    }
    return result;
}

Result<Json> run_retry_server(App& app, const Call& call, const Args&) {
    // The way back from the page that adds a server is the server shown before it.
    if (is_adding_view(app, call.window_label)) {
        cancel_adding(app);
        return Json(nullptr);
    }
    // A true result means the call was dealt with there; only on false is retry_server asked, and
    // its error can reach the page.
    if (retry_when_shown(app, call.window_label)) return Json(nullptr);
    return nothing(retry_server(app));
}

Result<Json> run_stopped_server(App& app, const Call& call, const Args&) {
    Json result = Json::object();
    result["server"] = optional_json(stopped_server(app, call.window_label));
    return result;
}

Result<Json> run_reload_server(App& app, const Call& call, const Args&) {
    // The calling window's label selects the page to reload, and a failure comes back as its error
    // text.
    return nothing(reload_stopped_page(app, call.window_label));
}

// The configured version itself, never one read from the server or the installed files.
Result<Json> run_app_version(App& app, const Call&, const Args&) { return Json(std::string(app.config.version)); }

// Rows of the same caller in the order of the server's grant.
const std::array<CommandEntry, 16> COMMANDS{{
    {"current_server", Caller::connect_page, {}, run_current_server},
    {"connect", Caller::connect_page, URL_PARAMETERS, run_connect},
    {"cancel_connect", Caller::connect_page, {}, run_cancel_connect},
    {"startup_status", Caller::launch_page, {}, run_startup_status},
    {"notify", Caller::server_integration, NOTIFY_PARAMETERS, run_notify},
    {"set_badge", Caller::server_integration, BADGE_PARAMETERS, run_set_badge},
    {"open_privacy_settings", Caller::server_integration, KIND_PARAMETERS, run_open_privacy_settings},
    {"change_server", Caller::server_page | Caller::unreachable_page, {}, run_change_server},
    {"update_status", Caller::server_page, {}, run_update_status},
    {"install_update", Caller::server_page, {}, run_install_update},
    {"app_version", Caller::server_page, {}, run_app_version},
    {"begin_browser_login", Caller::server_page, {}, run_begin_browser_login},
    {"unreachable_server", Caller::unreachable_page, {}, run_unreachable_server},
    {"retry_server", Caller::unreachable_page | Caller::connect_page, {}, run_retry_server},
    {"stopped_server", Caller::stopped_page, {}, run_stopped_server},
    {"reload_server", Caller::stopped_page, {}, run_reload_server},
}};

}  // namespace

std::span<const CommandEntry> command_table() { return COMMANDS; }

// Names match exactly and the first row wins, so a second row of the same name would not be found.
// The pointer leads into the table, which lives for the whole run, so callers need not free or
// copy it.
const CommandEntry* find_command(std::string_view name) {
    for (const auto& entry : COMMANDS) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

std::optional<std::string> permission_for_command(std::string_view name) {
    const CommandEntry* entry = find_command(name);
    if (entry == nullptr) return std::nullopt;
    return command_permission(entry->name);
}

// Gives two names per row, the grant followed by the refusal, in table order: the 16 rows make 32
// entries.
std::vector<std::string> command_permissions() {
    std::vector<std::string> permissions;
    for (const auto& entry : COMMANDS) {
        permissions.push_back(command_permission(entry.name));
        permissions.push_back(command_refusal(entry.name));
    }
    return permissions;
}

}  // namespace velmo
