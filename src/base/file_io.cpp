/*
 * Reads, replaces and removes whole files and makes folders through system calls, turning errno
 * into the text a failure carries. Replacing a file keeps a fixed order: a temporary name in the
 * same folder, a new file written and synced, the rename, then a sync of the folder. Descriptors
 * sit in UniqueFd, so early returns close them. Since errno holds only the latest failure, it is
 * read before any clean-up call that could overwrite it.
 */
#include "base/file_io.hpp"

#include "base/unique_fd.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <system_error>
#include <utility>

namespace velmo {

namespace {

// A name in the target's folder that no other writer uses at the same time.
std::filesystem::path temporary_name(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
    // For notes.txt in process 4242 the first name is .notes.txt.4242-0.tmp and the next ends in
    // -1, counted across all threads.
    auto name = "." + path.filename().string() + "." + std::to_string(::getpid()) + "-" +
                std::to_string(counter.fetch_add(1)) + ".tmp";
    return path.parent_path() / name;
}

// Returns 0 or the errno value of the failure.
int write_new_file(const std::filesystem::path& path, std::string_view contents) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd.valid()) return errno;
    // Runs left to right and stops at the first failure, so errno belongs to that step. The caller
    // renames only after the sync and the close have both succeeded.
    if (!write_all(fd.get(), contents) || ::fsync(fd.get()) != 0 || fd.close() != 0) {
        int error = errno;
        ::unlink(path.c_str());
        return error;
    }
    return 0;
}

}  // namespace

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        auto written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take only part of the data: if 4 of 10 bytes went out, the loop goes on with
        // the remaining 6.
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

Result<std::string> make_with_fresh_name(std::string_view prefix, const std::function<bool(const std::string&)>& make) {
    constexpr std::string_view LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr int ATTEMPTS = 100;
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, LETTERS.size() - 1);
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        std::string name(prefix);
        for (int i = 0; i < 6; ++i) name += LETTERS[pick(random)];
        if (make(name)) return name;
        // Another name helps only against a taken one, so other failures end the search at once.
        if (errno != EEXIST) return last_os_error();
    }
    return last_os_error();
}

Error last_os_error() { return fail(os_error_text(errno)); }

std::string os_error_text(int error) { return std::error_code(error, std::system_category()).message(); }

// File systems that cannot sync a folder still keep a rename itself atomic, so failures
// here are not reported.
void sync_folder(const std::filesystem::path& folder) {
    // The parent of a bare file name is an empty path, which stands for the current folder.
    UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) (void)::fsync(fd.get());
}

std::filesystem::path program_folder() {
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t limit) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return std::nullopt;
    std::string contents;
    char buffer[4096];
    for (;;) {
        auto count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) return contents;
        contents.append(buffer, static_cast<std::size_t>(count));
        // Checked after each chunk, so an endless source stops too; a file of exactly limit bytes
        // still passes.
        if (contents.size() > limit) return std::nullopt;
    }
}

Result<void> create_folders(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail(error.message());
    return {};
}

Result<void> create_private_folder(const std::filesystem::path& folder) {
    constexpr mode_t PRIVATE_MODE = S_IRWXU;
    std::filesystem::path prefix;
    for (const auto& part : folder) {
        prefix /= part;
        // An entry that exists is passed over whatever its kind, which is why the whole path is
        // checked to be a folder afterwards.
        if (::mkdir(prefix.c_str(), PRIVATE_MODE) != 0 && errno != EEXIST) return last_os_error();
    }
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) return last_os_error();
    if (!S_ISDIR(status.st_mode)) return fail(os_error_text(ENOTDIR));
    const mode_t mode = status.st_mode & 07777;
    // Takes rights away and never adds any: 0755 becomes 0700, while 0500 has nothing to lose and
    // skips the chmod.
    if ((mode & (S_IRWXG | S_IRWXO)) != 0 && ::chmod(folder.c_str(), mode & ~(S_IRWXG | S_IRWXO)) != 0) {
        return last_os_error();
    }
    return {};
}

Result<void> replace_file(const std::filesystem::path& path, std::string_view contents) {
    auto temporary = temporary_name(path);
    int error = write_new_file(temporary, contents);
    // A leftover of a crashed writer whose process id was the same may hold the name.
    for (int attempt = 0; error == EEXIST && attempt < 8; ++attempt) {
        temporary = temporary_name(path);
        error = write_new_file(temporary, contents);
    }
    if (error != 0) return fail(os_error_text(error));
    // Until this point the old file is untouched; a failed rename leaves it in place and only the
    // temporary file goes.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        auto failure = last_os_error();
        ::unlink(temporary.c_str());
        return failure;
    }
    sync_folder(path.parent_path());
    return {};
}

Result<void> remove_file(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return last_os_error();
    return {};
}

}  // namespace velmo
