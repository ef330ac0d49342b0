#include "updater/privileged_chain.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "base/file_io.hpp"
#include "base/placeholders.hpp"
#include "updater/privileged_install.hpp"

namespace velmo {

namespace {

constexpr uid_t ADMINISTRATOR = 0;

bool closed_to_others(const struct stat& info) {
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
    return S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0;
}

Result<void> open_to_users(const std::filesystem::path& path) {
    return fail(fill_placeholders(CHAIN_OPEN_TO_USERS, {path.string()}));
}

}  // namespace

Result<void> check_privileged_chain(const std::filesystem::path& install_place) {
    std::filesystem::path folder;
    for (const auto& part : install_place) {
        folder /= part;
        struct stat info {};
        if (::lstat(folder.c_str(), &info) != 0) return last_os_error();
        if (!S_ISDIR(info.st_mode) || info.st_uid != ADMINISTRATOR || !closed_to_others(info)) {
            return open_to_users(folder);
        }
    }
    const auto helper = install_place / UPDATE_HELPER;
    struct stat info {};
    if (::lstat(helper.c_str(), &info) != 0) {
        if (errno == ENOENT) return fail(std::string(HELPER_MISSING));
        return last_os_error();
    }
    if (!S_ISREG(info.st_mode) || info.st_uid != ADMINISTRATOR || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return open_to_users(helper);
    }
    return {};
}

}  // namespace velmo
