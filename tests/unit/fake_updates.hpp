#pragma once

// A scripted stand-in for the network and disk half of updates: each step answers what
// the test set, and every call is written as one line.

#include <functional>
#include <mutex>
#include <string_view>
#include <string>
#include <vector>

#include "state/update_steps.hpp"

namespace velmo::testing {

class FakeUpdates : public UpdateSteps {
public:
    // What find answers; a failure text instead when find_error is set.
    UpdateSearch search{.server_known = true, .update = std::nullopt};
    std::optional<std::string> find_error;
    // The archive arrives in these chunks, with this announced total.
    std::vector<std::vector<std::uint8_t>> chunks{{1, 2, 3}, {4, 5}};
    std::optional<std::uint64_t> total = 5;
    std::optional<std::string> download_error, verify_error, install_error, stage_error, apply_error;
    // Runs at the start of each step ("find", "download", ...) and, for the download, again
    // after the first chunk ("chunk"): where a test does what happens meanwhile.
    std::function<void(std::string_view step)> meanwhile;
    // Where the last download was asked to write the archive.
    std::filesystem::path download_folder;

    std::vector<std::string> calls() const;

    Result<UpdateSearch> find(App& app, const std::optional<ServerOrigin>& server,
                              std::optional<std::chrono::milliseconds> timeout) override;
    Result<ArchiveFile> download(const UpdateInfo& update, const std::filesystem::path& folder,
                                 const ChunkObserver& observer) override;
    Result<VerifiedArchive> verify(const UpdateInfo& update, ArchiveFile archive) override;
    Result<void> install(const UpdateInfo& update, const VerifiedArchive& archive) override;
    Result<void> stage(const UpdateInfo& update, const VerifiedArchive& archive) override;
    Result<void> apply_staged(const UpdateInfo& update) override;

    // An update to the version, as find would describe it.
    static UpdateInfo update_to(std::string version);

private:
    void note(std::string line);
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

}  // namespace velmo::testing
