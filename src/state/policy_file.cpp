/*
 * Turns the text of a JSON policy into a Policy, and a Policy back into text to print.
 * load_administrators_policy first checks who can change the file, then lets load_policy read it
 * and read_policy parse it member by member, and last checks the certificate files that the text
 * named. The first problem found ends the work with a reason and no policy, so a file is taken
 * whole or not at all. An absent file and an empty JSON object both give the empty policy.
 */
#include "state/policy_file.hpp"

#include <system_error>

#include <nlohmann/json.hpp>

#include "base/administrators_path.hpp"
#include "base/file_io.hpp"
#include "base/log.hpp"
#include "base/placeholders.hpp"
#include "base/translate.hpp"
#include "origin/server_origin.hpp"

namespace velmo {
namespace {

using json = nlohmann::json;

// Read by read_member and written by policy_json, so the printed policy uses the names that the
// reader accepts.
constexpr std::string_view SERVERS_KEY = "servers";
constexpr std::string_view LOCK_SERVERS_KEY = "lock_servers";
constexpr std::string_view UPDATES_KEY = "updates";
constexpr std::string_view CERTIFICATES_KEY = "certificates";
constexpr std::string_view UPDATES_ON = "on";
constexpr std::string_view UPDATES_OFF = "off";
// Far beyond any honest policy; keeps a stray huge file from being read into memory.
constexpr std::size_t POLICY_FILE_LIMIT = 256 * 1024;

constexpr std::string_view NOT_JSON = N_("it is not JSON");
constexpr std::string_view NOT_OBJECT = N_("it must be one JSON object");
constexpr std::string_view UNKNOWN_MEMBER = N_("unknown member \"{}\"");
constexpr std::string_view BAD_SERVERS = N_("\"servers\" must be a list of server addresses");
constexpr std::string_view BAD_SERVER = N_("\"servers\": {}: {}");
constexpr std::string_view BAD_LOCK = N_("\"lock_servers\" must be true or false");
constexpr std::string_view BAD_UPDATES = N_("\"updates\" must be \"on\" or \"off\"");
constexpr std::string_view BAD_CERTIFICATES = N_("\"certificates\" must be a list of absolute paths of PEM files");
constexpr std::string_view UNREADABLE = N_("it cannot be read");
constexpr std::string_view OPEN_TO_USERS = N_("{} can be changed by users other than the administrator");
constexpr std::string_view NO_POLICY = "No policy is in force ({} fixes nothing).\n";
constexpr std::string_view IN_FORCE = "The policy in force, from {}:\n";

// An empty list passes: it names nothing, which is not an error.
bool is_string_list(const json& value) {
    if (!value.is_array()) return false;
    for (const auto& entry : value)
        if (!entry.is_string()) return false;
    return true;
}

Result<void> read_servers(const json& value, Policy& policy) {
    if (!is_string_list(value)) return fail(translate(BAD_SERVERS));
    for (const auto& entry : value) {
        const auto& text = entry.get_ref<const std::string&>();
        // The normalised address is kept, not the file's spelling, and one bad entry refuses the
        // whole list.
        auto server = normalize_server_url(text);
        if (!server) return fail(fill_placeholders(translate(BAD_SERVER), {text, server.error()}));
        policy.servers.push_back(server.value().url_text());
    }
    return {};
}

Result<void> read_certificates(const json& value, Policy& policy) {
    if (!is_string_list(value)) return fail(translate(BAD_CERTIFICATES));
    for (const auto& entry : value) {
        std::filesystem::path path = entry.get<std::string>();
        // A relative path would depend on the folder the client was started in.
        if (!path.is_absolute()) return fail(translate(BAD_CERTIFICATES));
        policy.certificates.push_back(std::move(path));
    }
    return {};
}

Result<void> read_member(const std::string& name, const json& value, Policy& policy) {
    if (name == SERVERS_KEY) return read_servers(value, policy);
    if (name == LOCK_SERVERS_KEY) {
        // JSON's own true and false pass; 1 or "true" in quotes is refused.
        if (!value.is_boolean()) return fail(translate(BAD_LOCK));
        policy.lock_servers = value.get<bool>();
        return {};
    }
    if (name == UPDATES_KEY) {
        // A value that is not a string, such as true, equals neither word and so is refused too.
        if (value != UPDATES_ON && value != UPDATES_OFF) return fail(translate(BAD_UPDATES));
        policy.updates_off = value == UPDATES_OFF;
        return {};
    }
    if (name == CERTIFICATES_KEY) return read_certificates(value, policy);
    return fail(fill_placeholders(translate(UNKNOWN_MEMBER), {name}));
}

}  // namespace

Result<Policy> read_policy(std::string_view text) {
    // The last argument makes a syntax error come back as a discarded value instead of an
    // exception.
    const json document = json::parse(text.begin(), text.end(), nullptr, false);
    if (document.is_discarded()) return fail(translate(NOT_JSON));
    if (!document.is_object()) return fail(translate(NOT_OBJECT));
    Policy policy;
    // The json type keeps members sorted by name, so of two wrong members the alphabetically first
    // is reported, wherever they stand in the file.
    for (const auto& [name, value] : document.items()) {
        if (auto read = read_member(name, value, policy); !read) return fail(read.error());
    }
    return policy;
}

Result<Policy> load_policy(const std::filesystem::path& path) {
    std::error_code error;
    // When the check itself fails, reading goes on, so the trouble is reported as unreadable and
    // not taken for an absent file.
    if (!std::filesystem::exists(path, error) && !error) return Policy{};
    auto text = read_file(path, POLICY_FILE_LIMIT);
    if (!text) return fail(translate(UNREADABLE));
    return read_policy(*text);
}

namespace {

// The path, or where a missing one would be made, is the administrator's alone.
Result<void> check_administrators_alone(const std::filesystem::path& path) {
    std::filesystem::path existing = path;
    std::error_code error;
    // Climbs to the nearest entry that exists: for /a/b/c.pem without a folder /a/b, that is /a.
    // symlink_status does not follow a final link, so a dangling one counts as existing. The root
    // has no relative part, which ends the climb.
    while (existing.has_relative_path() && !std::filesystem::exists(std::filesystem::symlink_status(existing, error))) {
        existing = existing.parent_path();
    }
    auto opened = open_administrators_path(existing, translate(OPEN_TO_USERS));
    if (!opened) return fail(opened.error());
    return {};
}

}  // namespace

Result<Policy> load_administrators_policy(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return Policy{};
    if (auto alone = check_administrators_alone(path); !alone) return fail(alone.error());
    auto loaded = load_policy(path);
    if (!loaded) return loaded;
    // The authorities' paths are known only once the text is parsed, hence this second round; one
    // that fails discards the whole policy.
    for (const auto& authority : loaded.value().certificates) {
        if (auto alone = check_administrators_alone(authority); !alone) return fail(alone.error());
    }
    return loaded;
}

std::string policy_json(const Policy& policy) {
    json certificates = json::array();
    for (const auto& path : policy.certificates) certificates.push_back(path.string());
    json document = json::object();
    document[SERVERS_KEY] = policy.servers;
    document[LOCK_SERVERS_KEY] = policy.lock_servers;
    document[UPDATES_KEY] = policy.updates_off ? UPDATES_OFF : UPDATES_ON;
    document[CERTIFICATES_KEY] = std::move(certificates);
    return document.dump(2) + "\n";
}

std::string describe_policy_file(const std::filesystem::path& path, const Result<Policy>& loaded) {
    if (!loaded) return fill_placeholders(POLICY_IGNORED_LINE, {path.string(), loaded.error()}) + "\n";
    // A file holding just {} compares equal to the empty policy, so it is described as if there
    // were no file.
    if (loaded.value() == Policy{}) return fill_placeholders(NO_POLICY, {path.string()});
    return fill_placeholders(IN_FORCE, {path.string()}) + policy_json(loaded.value());
}

}  // namespace velmo
