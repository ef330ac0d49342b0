/*
 * Decides whether the bundle's folders and its update helper belong to the administrator alone,
 * and hands back a handle on the folder holding the bundle. The path is opened first, then the
 * helper is examined through the bundle's own handle, so both checks concern the same folder. The
 * check without a handle runs the same steps and lets the handle go.
 */
#include "updater/privileged_chain.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "base/administrators_path.hpp"
#include "base/file_io.hpp"
#include "base/placeholders.hpp"
#include "base/translate.hpp"
#include "updater/privileged_install.hpp"

namespace velmo {

namespace {

Error open_to_users(const std::filesystem::path& path) {
    return fail(fill_placeholders(translate(CHAIN_OPEN_TO_USERS), {path.string()}));
}

Result<void> check_helper(int place, const std::filesystem::path& install_place) {
    const auto helper = install_place / UPDATE_HELPER;
    struct stat info {};
    // Looks the name up relative to the open folder and does not follow a link, so a link in the
    // helper's place fails the regular file test below.
    if (::fstatat(place, std::string(UPDATE_HELPER).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return fail(translate(HELPER_MISSING));
        return last_os_error();
    }
    if (!S_ISREG(info.st_mode) || !administrators_alone(info)) return open_to_users(helper);
    return {};
}

}  // namespace

Result<UniqueFd> open_privileged_chain(const std::filesystem::path& install_place) {
    if (!install_place.is_absolute() || !install_place.has_parent_path()) return open_to_users(install_place);
    auto opened = open_administrators_path(install_place, translate(CHAIN_OPEN_TO_USERS));
    if (!opened) return fail(opened.error());
    auto& [parent, place] = opened.value();
    struct stat info {};
    if (::fstat(place.get(), &info) != 0) return last_os_error();
    if (!parent.valid() || !S_ISDIR(info.st_mode)) return open_to_users(install_place);
    if (auto helper = check_helper(place.get(), install_place); !helper) return fail(helper.error());
    // Names bound to parts of `opened` are not moved implicitly, so the move is spelled out.
    return std::move(parent);
}

Result<void> check_privileged_chain(const std::filesystem::path& install_place) {
    auto opened = open_privileged_chain(install_place);
    if (!opened) return fail(opened.error());
    return {};
}

}  // namespace velmo
