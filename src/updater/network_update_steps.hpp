#pragma once

// The update steps as the client runs them: the current server's manifest over HTTPS, the
// archive download, the minisign check and the installation over the bundle.

#include <string_view>

#include "base/config.hpp"
#include "state/update_steps.hpp"
#include "updater/http_client.hpp"

namespace velmo {

// The steps as a verbose run tells them.
inline constexpr std::string_view DOWNLOAD_STEP = "update: downloading {} from {}";
inline constexpr std::string_view DOWNLOADED_STEP = "update: downloaded {} bytes";
inline constexpr std::string_view VERIFIED_STEP = "update: the signature of {} checks out";
inline constexpr std::string_view INSTALL_STEP = "update: installing {} into {}";
inline constexpr std::string_view STAGE_STEP = "update: preparing {} beside {}";
inline constexpr std::string_view APPLY_STEP = "update: moving the prepared {} into {}";
inline constexpr std::string_view STEP_DONE = "update: done";
inline constexpr std::string_view STEP_FAILED = "update: failed: {}";

class NetworkUpdateSteps final : public UpdateSteps {
public:
    // The proxy lookup names the desktop's proxy for each request's address.
    NetworkUpdateSteps(const Config& config, ProxyLookup proxy_for)
        : target_{std::string(config.identifier), std::string(config.authorisation_program)},
          proxy_for_(std::move(proxy_for)) {}

    Result<UpdateSearch> find(App& app, const std::optional<ServerOrigin>& server,
                              std::optional<std::chrono::milliseconds> timeout) override;
    Result<ArchiveFile> download(const UpdateInfo& update, const std::filesystem::path& folder,
                                 const ChunkObserver& observer) override;
    Result<VerifiedArchive> verify(const UpdateInfo& update, ArchiveFile archive) override;
    Result<void> install(const UpdateInfo& update, const VerifiedArchive& archive) override;
    Result<void> stage(const UpdateInfo& update, const VerifiedArchive& archive) override;
    Result<void> apply_staged(const UpdateInfo& update) override;

private:
    InstallTarget target_;
    ProxyLookup proxy_for_;
};

}  // namespace velmo
