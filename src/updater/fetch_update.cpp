/*
 * Chains download and signature check through the app's update functions; the first failure ends
 * it, so success always means that verify accepted the archive.
 */
#include "updater/fetch_update.hpp"

#include "base/translate.hpp"

namespace velmo {

Result<VerifiedArchive> fetch_verified_archive(App& app, const UpdateInfo& update, const ChunkObserver& observer) {
    if (!app.facts.cache_dir) return fail(translate(NO_DOWNLOAD_FOLDER));
    auto archive = app.updates.download(update, *app.facts.cache_dir / DOWNLOAD_FOLDER, observer);
    if (!archive) return fail(archive.error());
    return app.updates.verify(update, std::move(archive).value());
}

}  // namespace velmo
