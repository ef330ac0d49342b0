#include "updater/archive_unpack.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <set>
#include <string>

#include "base/placeholders.hpp"
#include "base/translate.hpp"

namespace velmo {

namespace {

struct ReaderDeleter {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
struct WriterDeleter {
    void operator()(archive* writer) const { archive_write_free(writer); }
};
using Reader = std::unique_ptr<archive, ReaderDeleter>;
using Writer = std::unique_ptr<archive, WriterDeleter>;

// Without ARCHIVE_EXTRACT_OWNER and _PERM the files belong to whoever unpacks them and
// lose set-user-id bits. The entries are written under an absolute folder, so refusing
// absolute names is done by archive_entry_name before the folder is put in front.
constexpr int EXTRACT_FLAGS = ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS;

constexpr std::size_t READ_BLOCK = 64 * 1024;

Error archive_failure(archive* handle) {
    const char* text = archive_error_string(handle);
    return fail(text != nullptr ? text : "the update archive cannot be read");
}

std::string first_part(const std::filesystem::path& name) { return name.begin()->string(); }

// Tracks the one top-level folder and the files written so far, and decides each entry.
class EntryCheck {
public:
    // The entry's safe name inside the archive.
    Result<std::filesystem::path> admit(archive_entry* entry) {
        const char* raw = archive_entry_pathname(entry);
        std::string shown = raw != nullptr ? raw : "";
        auto name = archive_entry_name(shown);
        if (!name) return fail(fill_placeholders(translate(UNSAFE_ENTRY), {shown}));
        // A hard link names a file written before it; tar gives it no file type of its own.
        const char* linked_name = archive_entry_hardlink(entry);
        const auto type = linked_name != nullptr ? AE_IFREG : archive_entry_filetype(entry);
        if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK) {
            return fail(fill_placeholders(translate(UNSUPPORTED_ENTRY), {shown}));
        }
        if (top_.empty()) top_ = first_part(*name);
        if (first_part(*name) != top_) return fail(translate(NOT_ONE_FOLDER));
        // The top-level name itself must be the folder, never a file or a link.
        if (*name == top_ && type != AE_IFDIR) return fail(translate(NOT_ONE_FOLDER));
        if (linked_name != nullptr) {
            auto linked = archive_entry_name(linked_name);
            if (!linked || !files_.contains(*linked)) return fail(fill_placeholders(translate(LINK_OUTSIDE), {shown}));
        }
        if (type == AE_IFLNK && !symlink_stays_inside(*name, archive_entry_symlink(entry))) {
            return fail(fill_placeholders(translate(LINK_OUTSIDE), {shown}));
        }
        if (type == AE_IFREG) files_.insert(*name);
        return *name;
    }

    const std::string& top() const { return top_; }

private:
    bool symlink_stays_inside(const std::filesystem::path& name, const char* target) const {
        if (target == nullptr || *target == '\0' || *target == '/') return false;
        auto resolved = (name.parent_path() / target).lexically_normal();
        auto safe = archive_entry_name(resolved.string());
        return safe && first_part(*safe) == top_;
    }

    std::string top_;
    std::set<std::filesystem::path> files_;
};

Result<void> copy_data(archive* reader, archive* writer) {
    for (;;) {
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF) return {};
        if (status < ARCHIVE_WARN) return archive_failure(reader);
        if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN) return archive_failure(writer);
    }
}

Result<void> write_entry(archive* reader, archive* writer, archive_entry* entry, EntryCheck& check,
                         const std::filesystem::path& folder) {
    auto name = check.admit(entry);
    if (!name) return fail(name.error());
    archive_entry_set_pathname(entry, (folder / name.value()).c_str());
    if (const char* target = archive_entry_hardlink(entry); target != nullptr) {
        archive_entry_set_hardlink(entry, (folder / *archive_entry_name(target)).c_str());
    }
    if (archive_write_header(writer, entry) < ARCHIVE_WARN) return archive_failure(writer);
    if (archive_entry_size(entry) > 0) {
        if (auto copied = copy_data(reader, writer); !copied) return copied;
    }
    if (archive_write_finish_entry(writer) < ARCHIVE_WARN) return archive_failure(writer);
    return {};
}

}  // namespace

std::optional<std::filesystem::path> archive_entry_name(std::string_view name) {
    if (name.empty() || name.front() == '/') return std::nullopt;
    std::filesystem::path clean;
    for (const auto& part : std::filesystem::path(name)) {
        if (part == "..") return std::nullopt;
        if (part.empty() || part == ".") continue;
        clean /= part;
    }
    if (clean.empty()) return std::nullopt;
    return clean;
}

Result<std::filesystem::path> unpack_archive(int archive_fd, const std::filesystem::path& folder) {
    Reader reader(archive_read_new());
    Writer writer(archive_write_disk_new());
    if (!reader || !writer) return fail("out of memory");
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    archive_write_disk_set_options(writer.get(), EXTRACT_FLAGS);
    if (archive_read_open_fd(reader.get(), archive_fd, READ_BLOCK) != ARCHIVE_OK) {
        return archive_failure(reader.get());
    }
    // A tar stream may end at any entry; only the gzip stream's own end proves the archive whole.
    if (archive_filter_code(reader.get(), 0) != ARCHIVE_FILTER_GZIP) return fail(translate(NOT_GZIP_TAR));
    EntryCheck check;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status < ARCHIVE_WARN) return archive_failure(reader.get());
        if (auto written = write_entry(reader.get(), writer.get(), entry, check, folder); !written) {
            return fail(written.error());
        }
    }
    // Folder times and modes are set here, after their contents.
    if (archive_write_close(writer.get()) != ARCHIVE_OK) return archive_failure(writer.get());
    if (check.top().empty()) return fail(translate(NOT_ONE_FOLDER));
    return folder / check.top();
}

}  // namespace velmo
