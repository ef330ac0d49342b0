/*
 * Asks one server whether a newer version exists and, if so, gathers what the download needs. An
 * Updater is built first from the server, the configuration and the policy; find_update then
 * fetches the manifest, compares versions and picks the archive for this machine. Having nothing
 * to offer is an empty optional and not an error, so callers can tell it from a failed check.
 */
#include "updater/update_check.hpp"

#include "base/translate.hpp"

#include "base/log.hpp"
#include "base/placeholders.hpp"
#include "updater/http_client.hpp"
#include "updater/install_place.hpp"
#include "updater/manifest.hpp"
#include "updater/platform_keys.hpp"
#include "updater/semver.hpp"
#include "state/policy_servers.hpp"

namespace velmo {

namespace {

constexpr std::string_view ACCEPT_JSON = "application/json";
constexpr std::string_view MANIFEST_TOO_LARGE = N_("The update manifest is too large");

// The handlers refer to the local body and to the caller's no_content, so they must not be used
// after this call. no_content is set from the response head, before any of the body is read.
Result<std::string> fetch_manifest(const Updater& updater, bool& no_content) {
    std::string body;
    const ResponseHandlers handlers{
        .on_head = [&](const ResponseHead& head) -> Result<void> {
            // Any status outside 200 to 299 ends the check with an error. 204 is within the range
            // and means there is no version to offer.
            if (head.status < 200 || head.status > 299) return fail(translate(NO_RELEASE_JSON));
            no_content = head.status == 204;
            return {};
        },
        .on_chunk = [&](std::span<const std::uint8_t> chunk) -> Result<void> {
            // Tested before appending, so the body never grows past the limit, whatever length the
            // server announced.
            if (body.size() + chunk.size() > MAX_MANIFEST_SIZE) return fail(translate(MANIFEST_TOO_LARGE));
            body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
            return {};
        },
    };
    const HttpRequest request{
        .url = updater.endpoint,
        .accept = ACCEPT_JSON,
        .user_agent = updater_user_agent(updater.current_version),
        .timeout = updater.timeout,
        .proxy_for = updater.proxy_for,
        .authorities = updater.authorities,
    };
    if (auto response = http_get(request, handlers); !response) return fail(response.error());
    return body;
}

// A platforms table takes precedence: when it exists, the top-level url and signature are not
// consulted, even if no key matches.
Result<PlatformEntry> choose_archive(const Manifest& manifest) {
    if (manifest.platforms) {
        const std::vector<std::string> keys = platform_keys();
        // The order of platform_keys() is the order of preference, and the first key found in the
        // table wins.
        for (const std::string& key : keys)
            if (auto found = manifest.platforms->find(key); found != manifest.platforms->end()) return found->second;
        return fail(no_fallback_platform(keys));
    }
    if (!manifest.url) return fail(translate(URL_NOT_SET));
    if (!manifest.signature) return fail(translate(SIGNATURE_NOT_SET));
    return PlatformEntry{*manifest.url, *manifest.signature};
}

}  // namespace

std::string no_fallback_platform(const std::vector<std::string>& tried) {
    return "None of the fallback platforms `" + format_key_list(tried) +
           "` were found in the response `platforms` object";
}

Result<Updater> make_updater(const ServerOrigin& server, const Config& config,
                             const std::filesystem::path& program_path,
                             std::optional<std::chrono::milliseconds> timeout) {
    // MANIFEST_PATH has no host of its own, so it is resolved with the server's URL as the base.
    auto endpoint = url::parse(MANIFEST_PATH, &server.url());
    if (!endpoint) return fail(endpoint.error());
    // Checked on the resolved address, the one that will be requested.
    if (endpoint.value().scheme() != "https") return fail(translate(HTTPS_ONLY));
    auto place = install_place_for(program_path, config.identifier);
    if (!place) return fail(place.error());
    // The proxy lookup and the extra authorities stay empty here; build_updater adds the
    // authorities from the policy.
    return Updater{
        .endpoint = endpoint.value().href(),
        .current_version = std::string(config.version),
        .public_key = std::string(config.updater_public_key),
        .timeout = timeout,
        .install_place = std::move(place).value(),
    };
}

std::optional<ServerOrigin> update_server(App& app) {
    const auto& list = app.state.servers;
    if (!list.several_listed()) return shown_server(list);
    auto preset = policy_servers(app.facts.policy);
    // preset is a local copy, so its first entry can be moved out.
    if (!preset.empty()) return std::move(preset.front());
    return list.servers.front().origin;
}

Result<std::optional<Updater>> build_updater(const App& app, const std::optional<ServerOrigin>& server,
                                             std::optional<std::chrono::milliseconds> timeout) {
    // No server is a normal outcome, told apart from the errors of make_updater.
    if (!server) return std::optional<Updater>();
    auto updater = make_updater(*server, app.config, running_program_path(), timeout);
    if (!updater) return fail(updater.error());
    updater.value().authorities = app.facts.policy.certificates;
    return std::optional(std::move(updater).value());
}

Result<std::optional<UpdateInfo>> find_update(const Updater& updater) {
    bool no_content = false;
    log_step(fill_placeholders(ASKING_STEP, {updater.endpoint}));
    auto body = fetch_manifest(updater, no_content);
    if (!body) return fail(body.error());
    if (no_content) {
        log_step(NO_CONTENT_STEP);
        return std::optional<UpdateInfo>();
    }

    auto manifest = read_manifest(body.value());
    if (!manifest) return fail(manifest.error());
    // A running version that does not parse is an error, as no comparison could be made.
    auto running = parse_semver(drop_leading_v(updater.current_version));
    if (!running) return fail(running.error());
    // Strictly greater, so an equal or older manifest offers nothing. With 0.3.7 running,
    // 0.3.7-beta.1 ranks lower and is passed over, while 0.4.0-beta.1 is offered.
    const bool newer = compare_semver(manifest.value().semver, running.value()) > 0;
    log_step(fill_placeholders(COMPARED_STEP, {manifest.value().version, updater.current_version,
                                               newer ? NEWER_VERDICT : NOT_NEWER_VERDICT}));
    if (!newer) return std::optional<UpdateInfo>();

    // Chosen only after the comparison, so a manifest lacking this platform is no error while the
    // copy is up to date.
    auto archive = choose_archive(manifest.value());
    if (!archive) return fail(archive.error());
    // Version and signature come from the manifest but the public key from the updater's
    // configuration, so the server cannot name the key its archive is checked with.
    return std::optional(UpdateInfo{
        .version = manifest.value().version,
        .current_version = updater.current_version,
        .download_url = archive.value().url,
        .signature = archive.value().signature,
        .notes = manifest.value().notes,
        .pub_date = manifest.value().pub_date,
        .timeout = updater.timeout,
        .install_place = updater.install_place,
        .public_key = updater.public_key,
        .authorities = updater.authorities,
    });
}

}  // namespace velmo
