/*
 * Takes an archive in chunks into an unnamed file while a second thread hashes it, and hands out
 * the file with its size and digest. Each append writes first and then tells the Digester the new
 * size; its thread reads those bytes back from the same descriptor and feeds the hash. The mutex
 * guards the written size and the flags that pass between the two threads. A reading failure on
 * the thread is kept there and surfaces in finish, which is called once, after the last append.
 */
#include "updater/archive_writer.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "base/file_io.hpp"
#include "base/translate.hpp"

namespace velmo {

namespace {

constexpr mode_t FILE_MODE = 0600;
constexpr std::size_t COPY_BUFFER = 256 * 1024;
constexpr std::size_t DIGEST_BLOCK = 256 * 1024;
constexpr std::string_view SODIUM_UNAVAILABLE = N_("The cryptography library could not be started");

// Where the file system cannot make unnamed files, a named one is made and its name
// removed at once: nobody can open it by name after that.
Result<UniqueFd> unnamed_file(int folder) {
    // O_TMPFILE makes a file with no directory entry, so the file disappears with its last
    // descriptor even if the process is killed.
    UniqueFd file(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, FILE_MODE));
    if (file.valid()) return file;
    // These three codes are how a file system or kernel without O_TMPFILE answers; another error,
    // such as a full disk or a denied folder, is returned as it is.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return last_os_error();
    auto name = make_with_fresh_name(".velmo-archive-", [&](const std::string& tried) {
        // O_EXCL makes the open fail on a name that is already taken, a link included, so an
        // existing file is never reused.
        file = UniqueFd(::openat(folder, tried.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, FILE_MODE));
        return file.valid();
    });
    if (!name) return fail(name.error());
    if (::unlinkat(folder, name.value().c_str(), 0) != 0) return last_os_error();
    return file;
}

}  // namespace

// Reads the file behind the writer and hashes what it reads; the writer only says how far
// it has written. The file holds the bytes, so nothing is copied or queued in memory.
class ArchiveWriter::Digester {
public:
    explicit Digester(int file) : file_(file) {
        // No key is given, and the length asked for here must equal the size of the digest filled
        // in finish. The state is set up before the thread starts, since the thread updates it
        // without a lock.
        crypto_generichash_init(&hash_, nullptr, 0, crypto_generichash_BYTES_MAX);
        thread_ = std::thread([this] { run(); });
    }
    ~Digester() {
        stop();
    }

    void written(std::uint64_t size) {
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            written_ = size;
            // The thread sets waiting_ under this mutex before it tests its condition. So either
            // the flag is seen here and the thread is woken, or the thread sees the new size by
            // itself; no wake-up is lost.
            wake = waiting_;
        }
        if (wake) changed_.notify_one();
    }

    // Waits for the digest of everything written.
    Result<ArchiveFile::Digest> finish() {
        stop();
        if (failure_) return fail(*failure_);
        ArchiveFile::Digest digest{};
        crypto_generichash_final(&hash_, digest.data(), digest.size());
        return digest;
    }

private:
    // Ending does not drop work: the thread still hashes what was written before it leaves, so the
    // destructor too may wait for that. A second call, as when the destructor follows finish,
    // finds nothing left to join.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changed_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

    // The next stretch to hash, or nothing once all is hashed and the writer has ended.
    std::optional<std::uint64_t> wait_for_bytes() {
        std::unique_lock lock(mutex_);
        waiting_ = true;
        changed_.wait(lock, [&] { return written_ > hashed_ || ending_; });
        waiting_ = false;
        // With ending_ set but bytes left, the stretch is still returned; only when the two sizes
        // meet does the thread end.
        if (written_ == hashed_) return std::nullopt;
        return written_;
    }

    void run() {
        const auto block = std::make_unique<std::uint8_t[]>(DIGEST_BLOCK);
        while (const auto until = wait_for_bytes()) {
            while (hashed_ < *until) {
                // With 600 KiB written and nothing hashed, the reads ask for 256, 256 and 88 KiB.
                const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(DIGEST_BLOCK, *until - hashed_));
                // pread leaves the descriptor's offset alone, which the writer is using to append
                // at the same time.
                const auto count = ::pread(file_, block.get(), want, static_cast<off_t>(hashed_));
                if (count < 0 && errno == EINTR) continue;
                // A count of 0 means that the file ends before the size the writer reported, so
                // the digest could not cover the whole archive.
                if (count <= 0) {
                    failure_ = count < 0 ? os_error_text(errno) : std::string("the update archive was cut short");
                    return;
                }
                crypto_generichash_update(&hash_, block.get(), static_cast<std::size_t>(count));
                std::lock_guard lock(mutex_);
                hashed_ += static_cast<std::uint64_t>(count);
            }
        }
    }

    int file_;
    crypto_generichash_state hash_{};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t written_ = 0;
    std::uint64_t hashed_ = 0;
    bool waiting_ = false;
    bool ending_ = false;
    // Set by the thread before it ends, read after it has been joined.
    std::optional<std::string> failure_;
    std::thread thread_;
};

// file_ is declared before digester_, so it already holds the descriptor when the Digester borrows
// its number.
ArchiveWriter::ArchiveWriter(UniqueFd file) : file_(std::move(file)), digester_(std::make_unique<Digester>(file_.get())) {}
// The Digester lives on the heap, so the pointer its thread holds stays valid when the writer
// moves.
ArchiveWriter::ArchiveWriter(ArchiveWriter&&) noexcept = default;
ArchiveWriter& ArchiveWriter::operator=(ArchiveWriter&&) noexcept = default;
// The digester ends (and stops reading the file) before the file closes.
ArchiveWriter::~ArchiveWriter() { digester_.reset(); }

Result<ArchiveWriter> ArchiveWriter::in_private_folder(const std::filesystem::path& folder) {
    if (auto made = create_private_folder(folder); !made) return fail(made.error());
    UniqueFd handle(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!handle.valid()) return last_os_error();
    return in_folder(handle.get());
}

Result<ArchiveWriter> ArchiveWriter::in_folder(int folder) {
    // libsodium has to be initialised before the Digester's constructor uses it; a repeated call
    // returns 1, which is no failure.
    if (sodium_init() < 0) return fail(translate(SODIUM_UNAVAILABLE));
    auto file = unnamed_file(folder);
    if (!file) return fail(file.error());
    return ArchiveWriter(std::move(file).value());
}

Result<void> ArchiveWriter::append(std::span<const std::uint8_t> chunk) {
    // Checked before writing, so a refused chunk leaves the file as it was. An archive of exactly
    // 2147483648 bytes is accepted, one byte more is not.
    if (size_ + chunk.size() > MAX_ARCHIVE_SIZE) return fail(translate(ARCHIVE_TOO_LARGE));
    if (!write_all(file_.get(), {reinterpret_cast<const char*>(chunk.data()), chunk.size()})) return last_os_error();
    size_ += chunk.size();
    // Announced only after the write succeeded, because the thread takes a missing byte for a
    // cut-off file.
    digester_->written(size_);
    return {};
}

Result<ArchiveFile> ArchiveWriter::finish() {
    auto digest = digester_->finish();
    // The thread has been joined and the Digester is gone before the descriptor moves to the
    // ArchiveFile. With digester_ empty, neither append nor finish may be called again.
    digester_.reset();
    if (!digest) return fail(digest.error());
    return ArchiveFile(std::make_shared<const UniqueFd>(std::move(file_)), size_, digest.value());
}

Result<ArchiveFile> copy_into_archive_file(int input, int folder) {
    auto writer = ArchiveWriter::in_folder(folder);
    if (!writer) return fail(writer.error());
    const auto buffer = std::make_unique<std::uint8_t[]>(COPY_BUFFER);
    for (;;) {
        const auto count = ::read(input, buffer.get(), COPY_BUFFER);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return last_os_error();
        // Only the end of the input completes the archive; every other return drops the writer and
        // with it the unnamed file.
        if (count == 0) return writer.value().finish();
        if (auto kept = writer.value().append({buffer.get(), static_cast<std::size_t>(count)}); !kept) {
            return fail(kept.error());
        }
    }
}

}  // namespace velmo
