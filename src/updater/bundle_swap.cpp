#include "updater/bundle_swap.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <system_error>

#include "base/file_io.hpp"
#include "base/placeholders.hpp"
#include "base/translate.hpp"
#include "base/unique_fd.hpp"
#include "updater/archive_unpack.hpp"
#include "updater/bundle_check.hpp"
#include "updater/bundle_machine.hpp"
#include "updater/install_lock.hpp"
#include "updater/previous_bundle.hpp"
#include "updater/start_probe.hpp"

namespace velmo {

namespace {

constexpr const char* UNPACKED = "unpacked";

// A temporary folder that is removed with everything in it unless kept.
class ScratchFolder {
public:
    // Locked while it exists, so that another installation's clearing up passes it by.
    explicit ScratchFolder(std::filesystem::path path) : path_(std::move(path)), lock_(lock_work_folder(path_)) {}
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        // A folder left behind by a failed removal is cleared by the next installation.
        std::error_code ignored;
        if (!kept_) std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }
    void keep() { kept_ = true; }

private:
    std::filesystem::path path_;
    UniqueFd lock_;
    bool kept_ = false;
};

// The folder holding the bundle, held open: work folders are made, leftovers removed and
// bundles moved through this handle, never by walking the path to it again, and no link
// beside the bundle is followed.
struct PlaceFolder {
    UniqueFd handle;
    std::filesystem::path path;

    // An entry's name relative to the handle.
    std::string name_of(const std::filesystem::path& entry) const { return entry.lexically_relative(path).string(); }
};

// `given`: the handle of whoever has checked the folder, or -1 to open the install place's
// parent here.
Result<PlaceFolder> open_place_folder(const std::filesystem::path& install_place, int given) {
    const auto parent = install_place.parent_path();
    UniqueFd handle(given >= 0 ? ::fcntl(given, F_DUPFD_CLOEXEC, 0)
                               : ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!handle.valid()) return last_os_error();
    return PlaceFolder{std::move(handle), parent};
}

Result<std::filesystem::path> make_scratch_folder(const PlaceFolder& place, const std::filesystem::path& install_place) {
    auto made = make_with_fresh_name(temporary_prefix(install_place), [&](const std::string& name) {
        return ::mkdirat(place.handle.get(), name.c_str(), 0700) == 0;
    });
    if (!made) return fail(made.error());
    return place.path / made.value();
}

// Leftovers of installations that were killed half-way; they never hold the running bundle.
// A folder whose installation still runs is locked and stays.
void remove_leftovers(const PlaceFolder& place, const std::filesystem::path& install_place) {
    const auto prefix = temporary_prefix(install_place);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(place.path, error)) {
        const auto name = entry.path().filename().string();
        if (!name.starts_with(prefix)) continue;
        if (entry.is_directory(error) && !entry.is_symlink(error)) {
            const UniqueFd unheld = lock_work_folder(entry.path());
            if (!unheld.valid()) continue;
            std::filesystem::remove_all(entry.path(), error);
        } else {
            (void)::unlinkat(place.handle.get(), name.c_str(), 0);
        }
    }
}

Result<dev_t> device_of(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return last_os_error();
    return info.st_dev;
}

Result<void> check_same_volume(const std::filesystem::path& scratch, const std::filesystem::path& install_place) {
    auto scratch_device = device_of(scratch);
    if (!scratch_device) return fail(scratch_device.error());
    auto place_device = device_of(install_place);
    if (!place_device) return fail(place_device.error());
    if (scratch_device.value() != place_device.value()) return fail(std::string(NOT_ON_SAME_MOUNT));
    return {};
}

// The new bundle's files reach the disk before it becomes the application, so a power
// loss right after the swap cannot leave a bundle of empty files.
void flush_tree(const std::filesystem::path& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error) && !entry.is_directory(error)) continue;
        UniqueFd fd(::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (fd.valid()) (void)::fsync(fd.get());
    }
    sync_folder(folder);
}

// A program run with another user's rights must reach the new bundle: the scratch folder
// and the unpacking folder are opened for reading, never for writing.
Result<void> open_for_probe(const std::filesystem::path& scratch, const std::filesystem::path& unpack_folder) {
    if (::chmod(scratch.c_str(), 0755) != 0 || ::chmod(unpack_folder.c_str(), 0755) != 0) return last_os_error();
    return {};
}

}  // namespace

Result<void> move_into_place(const std::filesystem::path& new_bundle, const std::filesystem::path& install_place,
                             const std::filesystem::path& aside) {
    if (::rename(install_place.c_str(), aside.c_str()) != 0) return last_os_error();
    if (::rename(new_bundle.c_str(), install_place.c_str()) == 0) return {};
    if (::rename(aside.c_str(), install_place.c_str()) != 0) {
        return fail(fill_placeholders(translate(RESTORE_FAILED), {aside.string()}));
    }
    return fail(translate(MOVE_INTO_PLACE_FAILED));
}

std::string temporary_prefix(const std::filesystem::path& install_place) {
    return "." + install_place.filename().string() + ".update-";
}

Result<void> swap_into_place(const std::filesystem::path& new_bundle, const std::filesystem::path& install_place,
                             const std::filesystem::path& aside) {
    // One step: at no instant is there no bundle at the install place.
    if (::renameat2(AT_FDCWD, new_bundle.c_str(), AT_FDCWD, install_place.c_str(), RENAME_EXCHANGE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS) return last_os_error();
    return move_into_place(new_bundle, install_place, aside);
}

namespace {

// Everything up to the swap: under the installations' lock, the archive is unpacked beside
// the bundle, checked and its program tried; then `use` gets the folder holding the
// bundle, the install place and the new bundle, still under the lock.
using UseBundle = std::function<Result<void>(const PlaceFolder& place, const std::filesystem::path& install_place,
                                             const std::filesystem::path& new_bundle)>;

// The one-step exchange through the folder's handle; the two moves where the file system
// cannot exchange.
Result<void> exchange_through(const PlaceFolder& place, const std::filesystem::path& new_bundle,
                              const std::filesystem::path& install_place, const std::filesystem::path& aside) {
    const int folder = place.handle.get();
    if (::renameat2(folder, place.name_of(new_bundle).c_str(), folder, place.name_of(install_place).c_str(),
                    RENAME_EXCHANGE) == 0) {
        return {};
    }
    if (errno != EINVAL && errno != ENOSYS) return last_os_error();
    return move_into_place(new_bundle, install_place, aside);
}

Result<void> move_through(const PlaceFolder& place, const std::filesystem::path& from, const std::filesystem::path& to) {
    const int folder = place.handle.get();
    if (::renameat(folder, place.name_of(from).c_str(), folder, place.name_of(to).c_str()) != 0) return last_os_error();
    return {};
}

Result<void> with_checked_bundle(const BundleTarget& target, const ArchiveFile& archive, const UseBundle& use) {
    std::error_code error;
    // A link to the bundle stays a link; the folder it names is replaced.
    auto install_place = std::filesystem::canonical(target.install_place, error);
    // Two checks may find the same update at once; their installations take turns.
    auto lock = lock_installs(error ? target.install_place : install_place, true);
    if (error && lock && restore_missing_bundle(target.install_place)) {
        install_place = std::filesystem::canonical(target.install_place, error);
    }
    if (error || !bundle_version(install_place, target.identifier)) return fail(translate(NOT_AN_INSTALLED_BUNDLE));
    if (!lock) return fail(lock.error());
    auto place = open_place_folder(install_place, target.folder);
    if (!place) return fail(place.error());
    remove_leftovers(place.value(), install_place);
    auto made = make_scratch_folder(place.value(), install_place);
    if (!made) return fail(made.error());
    ScratchFolder scratch(made.value());
    const auto& folder = scratch.path();
    if (auto same = check_same_volume(folder, install_place); !same) return same;

    const auto unpack_folder = folder / UNPACKED;
    if (::mkdir(unpack_folder.c_str(), 0700) != 0) return last_os_error();
    auto input = archive.open_for_reading();
    if (!input) return fail(input.error());
    auto new_bundle = unpack_archive(input.value().get(), unpack_folder);
    if (!new_bundle) return fail(new_bundle.error());
    if (auto checked = check_bundle(new_bundle.value(), target.identifier, target.version); !checked) return checked;
    if (const auto own = running_machine()) {
        if (auto same = check_bundle_machine(new_bundle.value(), *own); !same) return same;
    }
    if (target.probe_user) {
        if (auto opened = open_for_probe(folder, unpack_folder); !opened) return opened;
    }
    // A bundle built for other libraries than this computer's is refused while the old
    // one is still in place.
    if (auto started = probe_program_start(new_bundle.value() / BUNDLE_PROGRAM, target.version, target.probe_user);
        !started) {
        return started;
    }
    flush_tree(new_bundle.value());
    return use(place.value(), install_place, new_bundle.value());
}

// The new bundle takes the install place; the bundle being replaced is kept until the new
// program has once reached its set-up, so that a restart can still fall back on it.
Result<void> put_in_place(const PlaceFolder& place, const std::filesystem::path& install_place,
                          const std::filesystem::path& new_bundle) {
    std::error_code error;
    const auto previous = previous_bundle_path(install_place);
    std::filesystem::remove_all(previous, error);
    auto swapped = exchange_through(place, new_bundle, install_place, previous);
    if (!swapped) return swapped;
    if (std::filesystem::exists(std::filesystem::symlink_status(new_bundle, error))) {
        // After an exchange the old bundle is where the new one was.
        (void)move_through(place, new_bundle, previous);
    }
    // Lets desktop caches notice the new application; the installation stands without it.
    (void)::utimensat(place.handle.get(), place.name_of(install_place).c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
    sync_folder(place.path);
    return {};
}

}  // namespace

std::filesystem::path staged_bundle_path(const std::filesystem::path& install_place) {
    return install_place.parent_path() / ("." + install_place.filename().string() + ".staged");
}

Result<void> install_bundle(const BundleTarget& target, const ArchiveFile& archive) {
    return with_checked_bundle(target, archive, put_in_place);
}

Result<void> stage_bundle(const BundleTarget& target, const ArchiveFile& archive) {
    return with_checked_bundle(target, archive,
                               [](const auto& place, const auto& install_place, const auto& new_bundle) -> Result<void> {
                                   const auto staged = staged_bundle_path(install_place);
                                   std::error_code error;
                                   std::filesystem::remove_all(staged, error);
                                   if (auto moved = move_through(place, new_bundle, staged); !moved) return moved;
                                   sync_folder(place.path);
                                   return {};
                               });
}

Result<void> apply_staged_bundle(const BundleTarget& target) {
    std::error_code error;
    const auto install_place = std::filesystem::canonical(target.install_place, error);
    if (error) return fail(translate(NOT_AN_INSTALLED_BUNDLE));
    auto lock = lock_installs(install_place, true);
    if (!lock) return fail(lock.error());
    auto place = open_place_folder(install_place, target.folder);
    if (!place) return fail(place.error());
    const auto staged = staged_bundle_path(install_place);
    if (auto checked = check_bundle(staged, target.identifier, target.version); !checked) return checked;
    return put_in_place(place.value(), install_place, staged);
}

}  // namespace velmo
