#include "updater/install_update.hpp"

#include "base/config.hpp"
#include "updater/bundle_swap.hpp"
#include "updater/privileged_install.hpp"
#include "updater/signature.hpp"

namespace velmo {

Result<void> install_update_archive(const UpdateInfo& update, std::span<const std::uint8_t> archive) {
    if (auto verified = verify_update_signature(update, archive); !verified) return verified;
    if (needs_privilege(update.install_place)) return install_with_privilege(update, archive);
    return install_bundle({update.install_place, app_config().identifier, update.version}, archive);
}

}  // namespace velmo
