/*
 * Keeps installations apart with advisory flock locks, one on a hidden file beside the bundle and
 * one on a work folder itself; both hand back the open descriptor that carries the lock, so
 * closing it gives the lock up.
 */
#include "updater/install_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "base/file_io.hpp"
#include "base/placeholders.hpp"
#include "base/translate.hpp"

namespace velmo {

namespace {

// A signal can interrupt a waiting flock, so EINTR tries again; after any other failure errno
// still holds the reason for the caller.
bool take(int fd, int how) {
    for (;;) {
        if (::flock(fd, how) == 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace

std::filesystem::path install_lock_path(const std::filesystem::path& install_place) {
    // For /opt/app this gives /opt/.app.lock, outside the folder that gets replaced.
    return install_place.parent_path() / ("." + install_place.filename().string() + ".lock");
}

Result<UniqueFd> lock_installs(const std::filesystem::path& install_place, bool wait) {
    const auto path = install_lock_path(install_place);
    // Read-only is enough for a lock, and lets a user lock a file the administrator made.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
    // O_CREAT can be refused even where the file exists and may be read, so the second open goes
    // without it.
    if (!fd.valid() && errno == EACCES) fd = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid()) return fail(fill_placeholders(translate(CANNOT_LOCK_INSTALLS), {os_error_text(errno)}));
    if (take(fd.get(), wait ? LOCK_EX : LOCK_EX | LOCK_NB)) return fd;
    if (errno == EWOULDBLOCK) return fail(translate(INSTALL_UNDER_WAY));
    return fail(fill_placeholders(translate(CANNOT_LOCK_INSTALLS), {os_error_text(errno)}));
}

UniqueFd lock_work_folder(const std::filesystem::path& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid() || !take(fd.get(), LOCK_EX | LOCK_NB)) return UniqueFd();
    return fd;
}

}  // namespace velmo
