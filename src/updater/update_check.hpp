#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/translate.hpp"
#include "state/app.hpp"
#include "base/config.hpp"
#include "base/result.hpp"
#include "origin/server_origin.hpp"
#include "state/update_info.hpp"
#include "updater/http_client.hpp"

namespace velmo {

inline constexpr std::string_view MANIFEST_PATH = "/downloads/desktop/latest.json";
inline constexpr std::string_view HTTPS_ONLY =
    N_("The configured updater endpoint must use a secure protocol like `https`.");
inline constexpr std::string_view NO_RELEASE_JSON = N_("Could not fetch a valid release JSON from the remote");
inline constexpr std::string_view URL_NOT_SET = N_("the `url` field was not set on the updater response");
inline constexpr std::string_view SIGNATURE_NOT_SET = N_("the `signature` field was not set on the updater response");
// The check's steps, told when the run is verbose.
inline constexpr std::string_view ASKING_STEP = "update check: asking {} for the newest version";
inline constexpr std::string_view NO_CONTENT_STEP = "update check: the server has no version to offer";
inline constexpr std::string_view COMPARED_STEP = "update check: the server offers {}, this copy is {}: {}";
inline constexpr std::string_view NEWER_VERDICT = "newer";
inline constexpr std::string_view NOT_NEWER_VERDICT = "nothing to do";

// An updater for one server, built anew for every check.
struct Updater {
    std::string endpoint;
    std::string current_version;
    std::string public_key;
    std::optional<std::chrono::milliseconds> timeout;
    std::filesystem::path install_place;
    // The desktop's proxy for the manifest's address; empty: the environment's.
    ProxyLookup proxy_for;
    // PEM files of certificate authorities trusted in addition to the system's store.
    std::vector<std::filesystem::path> authorities;
};

// The updater for `server` when the program at `program_path` is running.
Result<Updater> make_updater(const ServerOrigin& server, const Config& config,
                             const std::filesystem::path& program_path,
                             std::optional<std::chrono::milliseconds> timeout);

// The server asked for updates: the one the window shows, or with several servers kept the
// administrator's first, else the first in the list.
std::optional<ServerOrigin> update_server(App& app);

// Nothing when no server is current.
Result<std::optional<Updater>> build_updater(const App& app, const std::optional<ServerOrigin>& server,
                                             std::optional<std::chrono::milliseconds> timeout);

// Asks the endpoint for its manifest; nothing when there is no newer version.
Result<std::optional<UpdateInfo>> find_update(const Updater& updater);

// "None of the fallback platforms `[...]` were found in the response `platforms` object".
std::string no_fallback_platform(const std::vector<std::string>& tried);

}  // namespace velmo
