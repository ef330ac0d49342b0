#include "updater/fetch_update.hpp"

namespace velmo {

Result<VerifiedArchive> fetch_verified_archive(App& app, const UpdateInfo& update, const ChunkObserver& observer) {
    auto archive = app.updates.download(update, observer);
    if (!archive) return fail(archive.error());
    return app.updates.verify(update, std::move(archive).value());
}

}  // namespace velmo
