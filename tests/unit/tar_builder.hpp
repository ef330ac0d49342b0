/*
 * Builds a tar archive in memory, squeezes it with gzip through libarchive and hands back the
 * bytes. A test lists its entries, mostly through the small helper functions, and passes the list
 * to make_tar_gz, which writes them in the order given. Names, link targets and modes go to
 * libarchive as the test wrote them, with no check here, so a hostile archive is made as easily as
 * a plain one.
 */
#pragma once

// Builds gzip-compressed tar archives in memory, including entries no honest release
// would hold (devices, links leading out, names climbing with "..").

#include <archive.h>
#include <archive_entry.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velmo::testing {

// Content matters only for files and target only for the two link kinds; make_tar_gz ignores them
// elsewhere. Devices and fifos have no helper below, so a test fills in the struct itself.
struct TarEntry {
    enum class Kind { file, folder, symlink, hardlink, device, fifo };
    std::string name;
    Kind kind = Kind::file;
    std::string content;  // files
    std::string target;   // links
    unsigned mode = 0644;
};

inline TarEntry file_entry(std::string name, std::string content, unsigned mode = 0644) {
    // The braces follow the field order of TarEntry. Content and target are both strings, so
    // swapping them would still compile.
    return {std::move(name), TarEntry::Kind::file, std::move(content), {}, mode};
}
inline TarEntry folder_entry(std::string name) { return {std::move(name), TarEntry::Kind::folder, {}, {}, 0755}; }
inline TarEntry symlink_entry(std::string name, std::string target) {
    return {std::move(name), TarEntry::Kind::symlink, {}, std::move(target), 0777};
}
inline TarEntry hardlink_entry(std::string name, std::string target) {
    return {std::move(name), TarEntry::Kind::hardlink, {}, std::move(target), 0644};
}

inline std::vector<std::uint8_t> make_tar_gz(const std::vector<TarEntry>& entries) {
    std::vector<std::uint8_t> bytes;
    archive* writer = archive_write_new();
    archive_write_add_filter_gzip(writer);
    archive_write_set_format_pax_restricted(writer);
    // No padding after the gzip stream, so that cutting the archive cuts the stream.
    archive_write_set_bytes_in_last_block(writer, 1);
    // libarchive calls this for each block of output. The return value is the number of bytes
    // taken, so the full length says that nothing is left to send again.
    auto append = [](archive*, void* data, const void* buffer, size_t length) -> la_ssize_t {
        auto* out = static_cast<std::vector<std::uint8_t>*>(data);
        out->insert(out->end(), static_cast<const std::uint8_t*>(buffer),
                    static_cast<const std::uint8_t*>(buffer) + length);
        return static_cast<la_ssize_t>(length);
    };
    archive_write_open(writer, &bytes, nullptr, append, nullptr);
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_perm(entry, e.mode);
        switch (e.kind) {
        case TarEntry::Kind::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            // A tar header stands before its data and holds the size, so the size must be set
            // before the header is written.
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
            break;
        case TarEntry::Kind::folder: archive_entry_set_filetype(entry, AE_IFDIR); break;
        case TarEntry::Kind::symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.target.c_str());
            break;
        case TarEntry::Kind::hardlink:
            // A hard link has no file type of its own: it is a regular file whose hardlink field
            // is set, and no data follows it.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, e.target.c_str());
            break;
        case TarEntry::Kind::device:
            archive_entry_set_filetype(entry, AE_IFCHR);
            archive_entry_set_rdev(entry, makedev(1, 3));
            break;
        case TarEntry::Kind::fifo: archive_entry_set_filetype(entry, AE_IFIFO); break;
        }
        archive_write_header(writer, entry);
        if (e.kind == TarEntry::Kind::file) archive_write_data(writer, e.content.data(), e.content.size());
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive and the rest of the gzip stream into bytes, so it must
    // come before the return.
    archive_write_close(writer);
    archive_write_free(writer);
    return bytes;
}

}  // namespace velmo::testing
