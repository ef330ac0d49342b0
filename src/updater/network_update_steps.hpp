#pragma once

// The update steps as the client runs them: the current server's manifest over HTTPS, the
// archive download, the minisign check and the installation over the bundle.

#include "state/update_steps.hpp"

namespace velmo {

class NetworkUpdateSteps final : public UpdateSteps {
public:
    Result<UpdateSearch> find(App& app, std::optional<std::chrono::milliseconds> timeout) override;
    Result<std::vector<std::uint8_t>> download(const UpdateInfo& update, const ChunkObserver& observer) override;
    Result<void> verify(const UpdateInfo& update, std::span<const std::uint8_t> archive) override;
    Result<void> install(const UpdateInfo& update, std::span<const std::uint8_t> archive) override;
};

}  // namespace velmo
