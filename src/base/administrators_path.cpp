/*
 * Opens an absolute path one name at a time from the root, checking owner, mode and file type at
 * every step. Each name is opened relative to the handle just checked, so a folder renamed or
 * swapped meanwhile cannot redirect the walk. The caller receives handles to the last name and its
 * parent, not a path to look up again.
 */
#include "base/administrators_path.hpp"

#include <fcntl.h>

#include <cerrno>
#include <vector>

#include "base/file_io.hpp"
#include "base/placeholders.hpp"

namespace velmo {

namespace {

constexpr uid_t ADMINISTRATOR = 0;
constexpr int FOLDER_HANDLE = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Without O_DIRECTORY, O_PATH with O_NOFOLLOW opens a link itself instead of failing, which is why
// open_checked also tests S_ISLNK.
constexpr int LAST_HANDLE = O_PATH | O_NOFOLLOW | O_CLOEXEC;

// The name under `folder`, opened and checked; a link is refused. Only the last name may
// be something else than a folder.
Result<UniqueFd> open_checked(int folder, const std::filesystem::path& name, bool last,
                              const std::filesystem::path& shown, std::string_view open_to_users) {
    const auto refused = [&] { return fail(fill_placeholders(open_to_users, {shown.string()})); };
    UniqueFd opened(::openat(folder, name.c_str(), last ? LAST_HANDLE : FOLDER_HANDLE));
    if (!opened.valid()) {
        // For a folder name, a link or a plain file ends here and gets the caller's message; other
        // errors keep the system's own.
        if (errno == ELOOP || errno == ENOTDIR) return refused();
        return last_os_error();
    }
    struct stat info {};
    if (::fstat(opened.get(), &info) != 0) return last_os_error();
    if (S_ISLNK(info.st_mode) || !administrators_alone(info)) return refused();
    return opened;
}

}  // namespace

// Mode 0755 owned by root passes; 0775 fails on the group write bit.
bool administrators_alone(const struct stat& info) {
    return info.st_uid == ADMINISTRATOR && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

Result<AdministratorsPath> open_administrators_path(const std::filesystem::path& path,
                                                    std::string_view open_to_users) {
    if (!path.is_absolute()) return fail(fill_placeholders(open_to_users, {path.string()}));
    std::vector<std::filesystem::path> names;
    for (const auto& part : path.relative_path()) {
        if (!part.empty()) names.push_back(part);
    }
    // For "/" alone there are no names, so the root is the last one and the parent handle stays
    // empty.
    auto opened = open_checked(AT_FDCWD, "/", names.empty(), "/", open_to_users);
    if (!opened) return fail(opened.error());
    AdministratorsPath found{UniqueFd(), std::move(opened).value()};
    std::filesystem::path shown = "/";
    for (std::size_t i = 0; i < names.size(); ++i) {
        shown /= names[i];
        auto next = open_checked(found.path.get(), names[i], i + 1 == names.size(), shown, open_to_users);
        if (!next) return fail(next.error());
        // The handle just used becomes the parent: after "/usr/bin", parent is /usr and path is
        // /usr/bin.
        found.parent = std::move(found.path);
        found.path = std::move(next).value();
    }
    return found;
}

}  // namespace velmo
