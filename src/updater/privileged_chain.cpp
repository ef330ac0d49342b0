#include "updater/privileged_chain.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "base/file_io.hpp"
#include "base/placeholders.hpp"
#include "base/translate.hpp"
#include "updater/privileged_install.hpp"

namespace velmo {

namespace {

constexpr uid_t ADMINISTRATOR = 0;
constexpr int FOLDER_HANDLE = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool administrators_alone(const struct stat& info) {
    return info.st_uid == ADMINISTRATOR && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

Error open_to_users(const std::filesystem::path& path) {
    return fail(fill_placeholders(translate(CHAIN_OPEN_TO_USERS), {path.string()}));
}

// The next folder of the chain under `folder`; a link or anything but a folder is refused.
Result<UniqueFd> open_trusted_folder(int folder, const std::filesystem::path& name, const std::filesystem::path& shown) {
    UniqueFd next(::openat(folder, name.c_str(), FOLDER_HANDLE));
    if (!next.valid()) {
        if (errno == ELOOP || errno == ENOTDIR) return open_to_users(shown);
        return last_os_error();
    }
    struct stat info {};
    if (::fstat(next.get(), &info) != 0) return last_os_error();
    if (!administrators_alone(info)) return open_to_users(shown);
    return next;
}

Result<void> check_helper(int place, const std::filesystem::path& install_place) {
    const auto helper = install_place / UPDATE_HELPER;
    struct stat info {};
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
    auto folder = open_trusted_folder(AT_FDCWD, "/", "/");
    if (!folder) return folder;
    UniqueFd parent;
    std::filesystem::path shown = "/";
    for (const auto& part : install_place.relative_path()) {
        if (part.empty()) continue;
        shown /= part;
        auto next = open_trusted_folder(folder.value().get(), part, shown);
        if (!next) return next;
        parent = std::move(folder).value();
        folder = std::move(next);
    }
    if (!parent.valid()) return open_to_users(install_place);
    if (auto helper = check_helper(folder.value().get(), install_place); !helper) return fail(helper.error());
    return parent;
}

Result<void> check_privileged_chain(const std::filesystem::path& install_place) {
    auto opened = open_privileged_chain(install_place);
    if (!opened) return fail(opened.error());
    return {};
}

}  // namespace velmo
