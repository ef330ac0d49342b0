#include "updater/install_update.hpp"

#include "updater/bundle_swap.hpp"
#include "updater/privileged_install.hpp"

namespace velmo {

// The privileged helper checks the signature again on its own: it trusts nothing that
// crosses into its rights.
Result<void> install_update_archive(const UpdateInfo& update, const VerifiedArchive& archive,
                                   const InstallTarget& target) {
    if (needs_privilege(update.install_place)) {
        return install_with_privilege(update, archive.file(), target.authorisation_program);
    }
    return install_bundle({update.install_place, target.identifier, update.version}, archive.file());
}

}  // namespace velmo
