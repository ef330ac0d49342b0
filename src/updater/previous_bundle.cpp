#include "updater/previous_bundle.hpp"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <system_error>

#include "base/file_io.hpp"
#include "base/placeholders.hpp"
#include "base/translate.hpp"
#include "updater/bundle_check.hpp"
#include "updater/install_lock.hpp"
#include "updater/install_place.hpp"
#include "updater/start_probe.hpp"

namespace velmo {

namespace {

bool holds_bundle(const std::filesystem::path& folder) {
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::symlink_status(folder, error)) &&
           std::filesystem::exists(folder / BUNDLE_PROGRAM, error);
}

// Exchanges the two names, or, where the file system cannot, moves the failed bundle to
// the previous bundle's place in two steps.
Result<void> put_back(const std::filesystem::path& previous, const std::filesystem::path& install_place) {
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(install_place, error))) {
        if (::rename(previous.c_str(), install_place.c_str()) != 0) return last_os_error();
        return {};
    }
    if (::renameat2(AT_FDCWD, previous.c_str(), AT_FDCWD, install_place.c_str(), RENAME_EXCHANGE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS) return last_os_error();
    auto failed = install_place.parent_path() / ("." + install_place.filename().string() + ".failed");
    std::filesystem::remove_all(failed, error);
    if (::rename(install_place.c_str(), failed.c_str()) != 0) return last_os_error();
    if (::rename(previous.c_str(), install_place.c_str()) != 0) {
        auto error_text = last_os_error();
        (void)::rename(failed.c_str(), install_place.c_str());
        return error_text;
    }
    return {};
}

}  // namespace

bool restore_missing_bundle(const std::filesystem::path& install_place) {
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(install_place, error))) return true;
    const auto previous = previous_bundle_path(install_place);
    return holds_bundle(previous) && ::rename(previous.c_str(), install_place.c_str()) == 0;
}

std::filesystem::path previous_bundle_path(const std::filesystem::path& install_place) {
    return install_place.parent_path() / ("." + install_place.filename().string() + ".previous");
}

Result<void> fall_back_unless_starting(const std::filesystem::path& install_place, std::string_view version) {
    const auto previous = previous_bundle_path(install_place);
    if (!holds_bundle(previous)) return {};
    // Where the lock cannot be had at all (a folder only the administrator may write), the
    // moves below fail on their own.
    const auto lock = lock_installs(install_place, true);
    auto started = probe_program_start(install_place / BUNDLE_PROGRAM, version);
    if (started) return {};
    if (auto restored = put_back(previous, install_place); !restored) {
        return fail(fill_placeholders(translate(PREVIOUS_NOT_PUT_BACK), {started.error(), restored.error()}));
    }
    return fail(fill_placeholders(translate(PREVIOUS_PUT_BACK), {started.error()}));
}

void forget_previous_bundle(const std::filesystem::path& install_place) {
    // Most starts follow no update: they leave the folder as it is.
    std::error_code missing;
    if (!std::filesystem::exists(std::filesystem::symlink_status(previous_bundle_path(install_place), missing))) return;
    // An installation under way is about to keep a bundle of its own there.
    const auto lock = lock_installs(install_place, false);
    if (!lock) return;
    std::error_code error;
    std::filesystem::remove_all(previous_bundle_path(install_place), error);
}

void forget_previous_bundle_of(const std::filesystem::path& program, std::string_view identifier) {
    if (auto place = install_place_for(program, identifier)) forget_previous_bundle(place.value());
}

}  // namespace velmo
