/*
 * Carries out the update steps by handing each one to the function that does the work and logging
 * how it went. An update found by the search is downloaded into an archive, and verification turns
 * that into the VerifiedArchive which installing and staging take. Staging prepares the new bundle
 * beside the old one, and applying later moves it into place. The proxy lookup and the install
 * target given at construction are shared between the steps.
 */
#include "updater/network_update_steps.hpp"

#include "base/translate.hpp"

#include "base/log.hpp"
#include "base/placeholders.hpp"
#include "updater/download.hpp"
#include "updater/bundle_swap.hpp"
#include "updater/install_update.hpp"
#include "updater/privileged_install.hpp"
#include "updater/signature.hpp"
#include "updater/update_check.hpp"

namespace velmo {
namespace {

// Tells how a step ended; passes its result on.
template <class T>
Result<T> told(Result<T> result) {
    log_step(result ? std::string(STEP_DONE) : fill_placeholders(STEP_FAILED, {result.error()}));
    return result;
}

}  // namespace

Result<UpdateSearch> NetworkUpdateSteps::find(App& app, const std::optional<ServerOrigin>& server,
                                              std::optional<std::chrono::milliseconds> timeout) {
    auto updater = build_updater(app, server, timeout);
    if (!updater) return fail(updater.error());
    // Having no updater is not a failure: the caller gets a default UpdateSearch, while a
    // completed search sets server_known.
    if (!updater.value()) return UpdateSearch{};
    // Set before the search because build_updater is not given the lookup; download passes on the
    // same one.
    updater.value()->proxy_for = proxy_for_;
    auto found = find_update(*updater.value());
    if (!found) return fail(found.error());
    return UpdateSearch{.server_known = true, .update = std::move(found).value()};
}

Result<ArchiveFile> NetworkUpdateSteps::download(const UpdateInfo& update, const std::filesystem::path& folder,
                                                 const ChunkObserver& observer) {
    log_step(fill_placeholders(DOWNLOAD_STEP, {update.version, update.download_url}));
    auto archive = download_update(update, folder, observer, proxy_for_);
    // The size is read before the archive is moved away; after a failure told writes the only
    // closing line.
    if (archive) log_step(fill_placeholders(DOWNLOADED_STEP, {std::to_string(archive.value().size())}));
    return told(std::move(archive));
}

Result<VerifiedArchive> NetworkUpdateSteps::verify(const UpdateInfo& update, ArchiveFile archive) {
    // A failure returns here, so the archive is wrapped as verified only after the signature check
    // has passed.
    if (auto verified = verify_update_signature(update, archive); !verified)
        return told<VerifiedArchive>(fail(verified.error()));
    log_step(fill_placeholders(VERIFIED_STEP, {update.version}));
    return VerifiedArchive::checked(std::move(archive));
}

Result<void> NetworkUpdateSteps::install(const UpdateInfo& update, const VerifiedArchive& archive) {
    log_step(fill_placeholders(INSTALL_STEP, {update.version, update.install_place.string()}));
    return told(install_update_archive(update, archive, target_));
}

// Only the administrator can stage beside a bundle the user may not write; the update is
// then installed, through the authorisation prompt, when it is applied.
Result<void> NetworkUpdateSteps::stage(const UpdateInfo& update, const VerifiedArchive& archive) {
    // Returned without told, so this refusal is not logged as a failed step.
    if (needs_privilege(update.install_place)) return fail(translate(AUTHORISATION_REFUSED));
    log_step(fill_placeholders(STAGE_STEP, {update.version, update.install_place.string()}));
    return told(stage_bundle({update.install_place, target_.identifier, update.version}, archive.file()));
}

Result<void> NetworkUpdateSteps::apply_staged(const UpdateInfo& update) {
    log_step(fill_placeholders(APPLY_STEP, {update.version, update.install_place.string()}));
    // No archive is needed: the place, identifier and version are the same three values that stage
    // passed on.
    return told(apply_staged_bundle({update.install_place, target_.identifier, update.version}));
}

}  // namespace velmo
