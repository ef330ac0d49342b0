/*
 * Plays back scripted answers for the update steps and logs one line per call. A step writes its
 * line before it looks at the error set for it, so a step that fails still appears in the log. The
 * mutex guards only that log; the answers and the hook are plain fields, to be set before the
 * steps run or from the hook itself.
 */
#include "fake_updates.hpp"

#include "archive_bytes.hpp"

namespace velmo::testing {

std::vector<std::string> FakeUpdates::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void FakeUpdates::note(std::string line) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(line));
}

UpdateInfo FakeUpdates::update_to(std::string version) {
    UpdateInfo update;
    update.version = std::move(version);
    update.current_version = "0.3.6";
    update.download_url = "https://chat.example.com/downloads/desktop/velmo.tar.gz";
    update.timeout = std::chrono::seconds(8);
    update.install_place = "/opt/velmo";
    return update;
}

Result<UpdateSearch> FakeUpdates::find(App&, const std::optional<ServerOrigin>&,
                                        std::optional<std::chrono::milliseconds> timeout) {
    note(timeout ? "find " + std::to_string(timeout->count()) + " ms" : "find unbounded");
    // Runs after the line is written, with the mutex released, and before the answer is read. The
    // hook can therefore call calls() without a deadlock, or change find_error or search for this
    // very call.
    if (meanwhile) meanwhile("find");
    if (find_error) return fail(*find_error);
    return search;
}

Result<ArchiveFile> FakeUpdates::download(const UpdateInfo& update, const std::filesystem::path& folder,
                                          const ChunkObserver& observer) {
    download_folder = folder;
    note("download " + update.version + (update.timeout ? " bounded" : " unbounded"));
    std::vector<std::uint8_t> archive;
    for (const auto& chunk : chunks) {
        if (observer) observer(chunk.size(), total);
        archive.insert(archive.end(), chunk.begin(), chunk.end());
        // The sizes are equal only while the archive holds nothing but this chunk. With the
        // default chunks that is 3 == 3 after the first, then 5 against 2, so the hook runs once.
        if (meanwhile && archive.size() == chunk.size()) meanwhile("chunk");
    }
    // Checked after the loop, so a failing download has already reported its chunks to the
    // observer.
    if (download_error) return fail(*download_error);
    return archive_file(archive);
}

Result<VerifiedArchive> FakeUpdates::verify(const UpdateInfo& update, ArchiveFile archive) {
    note("verify " + update.version + " " + std::to_string(archive.size()));
    if (verify_error) return fail(*verify_error);
    return VerifiedArchive::checked(std::move(archive));
}

Result<void> FakeUpdates::install(const UpdateInfo& update, const VerifiedArchive& archive) {
    note("install " + update.version + " " + std::to_string(archive.file().size()));
    if (install_error) return fail(*install_error);
    return {};
}

Result<void> FakeUpdates::stage(const UpdateInfo& update, const VerifiedArchive& archive) {
    note("stage " + update.version + " " + std::to_string(archive.file().size()));
    if (stage_error) return fail(*stage_error);
    return {};
}

Result<void> FakeUpdates::apply_staged(const UpdateInfo& update) {
    note("apply_staged " + update.version);
    if (apply_error) return fail(*apply_error);
    return {};
}

}  // namespace velmo::testing
