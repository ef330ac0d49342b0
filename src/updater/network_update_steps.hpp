#pragma once

// The update steps as the client runs them: the current server's manifest over HTTPS, the
// archive download, the minisign check and the installation over the bundle.

#include "base/config.hpp"
#include "state/update_steps.hpp"
#include "updater/http_client.hpp"

namespace velmo {

class NetworkUpdateSteps final : public UpdateSteps {
public:
    // The proxy lookup names the desktop's proxy for each request's address.
    NetworkUpdateSteps(const Config& config, ProxyLookup proxy_for)
        : target_{std::string(config.identifier), std::string(config.authorisation_program)},
          proxy_for_(std::move(proxy_for)) {}

    Result<UpdateSearch> find(App& app, std::optional<std::chrono::milliseconds> timeout) override;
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
