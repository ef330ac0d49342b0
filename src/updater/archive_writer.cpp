#include "updater/archive_writer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "base/file_io.hpp"

namespace velmo {

namespace {

constexpr mode_t FILE_MODE = 0600;
constexpr std::size_t COPY_BUFFER = 256 * 1024;
constexpr std::string_view SODIUM_UNAVAILABLE = "The cryptography library could not be started";

// Where the file system cannot make unnamed files, a named one is made and its name
// removed at once: nobody can open it by name after that.
Result<UniqueFd> unnamed_file(int folder) {
    UniqueFd file(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, FILE_MODE));
    if (file.valid()) return file;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return last_os_error();
    std::string name = ".velmo-archive-XXXXXX";
    for (int attempt = 0; attempt < 16 && !file.valid(); ++attempt) {
        name.replace(name.size() - 6, 6, std::to_string(100000 + randombytes_uniform(900000)));
        file = UniqueFd(::openat(folder, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, FILE_MODE));
        if (!file.valid() && errno != EEXIST) return last_os_error();
    }
    if (!file.valid()) return last_os_error();
    if (::unlinkat(folder, name.c_str(), 0) != 0) return last_os_error();
    return file;
}

Result<void> write_all(int fd, std::span<const std::uint8_t> data) {
    while (!data.empty()) {
        const auto written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return last_os_error();
        data = data.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace

ArchiveWriter::ArchiveWriter(UniqueFd file) : file_(std::move(file)) {
    crypto_generichash_init(&hash_, nullptr, 0, crypto_generichash_BYTES_MAX);
}

Result<ArchiveWriter> ArchiveWriter::in_private_folder(const std::filesystem::path& folder) {
    if (auto made = create_private_folder(folder); !made) return fail(made.error());
    UniqueFd handle(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!handle.valid()) return last_os_error();
    return in_folder(handle.get());
}

Result<ArchiveWriter> ArchiveWriter::in_folder(int folder) {
    if (sodium_init() < 0) return fail(std::string(SODIUM_UNAVAILABLE));
    auto file = unnamed_file(folder);
    if (!file) return fail(file.error());
    return ArchiveWriter(std::move(file).value());
}

Result<void> ArchiveWriter::append(std::span<const std::uint8_t> chunk) {
    if (size_ + chunk.size() > MAX_ARCHIVE_SIZE) return fail(std::string(ARCHIVE_TOO_LARGE));
    if (auto written = write_all(file_.get(), chunk); !written) return written;
    crypto_generichash_update(&hash_, chunk.data(), chunk.size());
    size_ += chunk.size();
    return {};
}

Result<ArchiveFile> ArchiveWriter::finish() {
    ArchiveFile::Digest digest{};
    crypto_generichash_final(&hash_, digest.data(), digest.size());
    return ArchiveFile(std::make_shared<const UniqueFd>(std::move(file_)), size_, digest);
}

Result<ArchiveFile> copy_into_archive_file(int input, int folder) {
    auto writer = ArchiveWriter::in_folder(folder);
    if (!writer) return fail(writer.error());
    const auto buffer = std::make_unique<std::uint8_t[]>(COPY_BUFFER);
    for (;;) {
        const auto count = ::read(input, buffer.get(), COPY_BUFFER);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return last_os_error();
        if (count == 0) return writer.value().finish();
        if (auto kept = writer.value().append({buffer.get(), static_cast<std::size_t>(count)}); !kept) {
            return fail(kept.error());
        }
    }
}

}  // namespace velmo
