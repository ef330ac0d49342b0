#pragma once

// The network and disk half of an update, behind one interface: the start-up task and the
// later checks drive these steps, and the unit tests drive the same flows with a fake.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "origin/server_origin.hpp"
#include "state/update_info.hpp"
#include "base/result.hpp"

namespace velmo {

struct App;

// What a look for an update found: whether a server was current at all, and a newer
// version if there is one.
struct UpdateSearch {
    bool server_known = false;
    std::optional<UpdateInfo> update;
};

class UpdateSteps {
public:
    virtual ~UpdateSteps() = default;
    // Asks the server for its newest client; the time limit bounds the manifest request. The
    // server is chosen on the event loop (update_server); none: nothing is asked.
    virtual Result<UpdateSearch> find(App& app, const std::optional<ServerOrigin>& server,
                                      std::optional<std::chrono::milliseconds> timeout) = 0;
    // Writes the archive into an unnamed file in the folder (made private if it is not).
    virtual Result<ArchiveFile> download(const UpdateInfo& update, const std::filesystem::path& folder,
                                         const ChunkObserver& observer) = 0;
    // Checks the archive's signature; only a checked archive can be installed.
    virtual Result<VerifiedArchive> verify(const UpdateInfo& update, ArchiveFile archive) = 0;
    virtual Result<void> install(const UpdateInfo& update, const VerifiedArchive& archive) = 0;
    // Prepares the new bundle beside the running one without touching it; a failure means
    // only that applying it installs from the archive.
    virtual Result<void> stage(const UpdateInfo& update, const VerifiedArchive& archive) = 0;
    // Moves a staged bundle into place.
    virtual Result<void> apply_staged(const UpdateInfo& update) = 0;
};

}  // namespace velmo
