#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

#include "base/translate.hpp"
#include "base/result.hpp"
#include "base/unique_fd.hpp"
#include "state/archive_file.hpp"

namespace velmo {

// Archives above this size are refused before they fill the disk.
inline constexpr std::uint64_t MAX_ARCHIVE_SIZE = std::uint64_t{2} << 30;
inline constexpr std::string_view ARCHIVE_TOO_LARGE = N_("The update archive is larger than 2 GiB");

// Writes an archive as its bytes come into an unnamed file (0600) that vanishes when the
// last descriptor of it closes, and takes its BLAKE2b-512 digest on the way, so that the
// signature is checked without reading the archive once more and memory stays the same
// whatever its size. The digest is taken on a thread of its own, right behind the writing,
// from what the file holds, so that it costs the download no time where a second core is
// free.
class ArchiveWriter {
public:
    // The file is made in the folder, which is created readable by the user alone, or
    // loses what it gives others.
    static Result<ArchiveWriter> in_private_folder(const std::filesystem::path& folder);
    // The file is made in the folder the handle names, as it is.
    static Result<ArchiveWriter> in_folder(int folder);

    ArchiveWriter(ArchiveWriter&&) noexcept;
    ArchiveWriter& operator=(ArchiveWriter&&) noexcept;
    ~ArchiveWriter();

    Result<void> append(std::span<const std::uint8_t> chunk);
    // The written archive, once its digest is complete; the writer is spent.
    Result<ArchiveFile> finish();

private:
    class Digester;
    explicit ArchiveWriter(UniqueFd file);

    UniqueFd file_;
    std::uint64_t size_ = 0;
    std::unique_ptr<Digester> digester_;
};

// Copies what the descriptor gives, to its end, into a new archive file in the folder.
Result<ArchiveFile> copy_into_archive_file(int input, int folder);

}  // namespace velmo
