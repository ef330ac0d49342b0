/*
 * Turns bytes in memory into a finished updater archive and reads one back, so a test can compare
 * the two; a step that fails throws std::runtime_error instead of returning an error.
 */
#pragma once

// Test archives as the updater holds them: unnamed files with their digest.

#include <fcntl.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <vector>

#include "base/unique_fd.hpp"
#include "updater/archive_writer.hpp"

namespace velmo::testing {

inline ArchiveFile archive_file(std::span<const std::uint8_t> bytes) {
    // Declared before the writer and so closed after it, since locals are destroyed in reverse
    // order.
    const UniqueFd folder(::open(std::filesystem::temp_directory_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    auto writer = ArchiveWriter::in_folder(folder.get());
    if (!writer) throw std::runtime_error(writer.error());
    if (auto written = writer.value().append(bytes); !written) throw std::runtime_error(written.error());
    auto file = writer.value().finish();
    if (!file) throw std::runtime_error(file.error());
    return std::move(file).value();
}

inline ArchiveFile archive_file(const std::vector<std::uint8_t>& bytes) {
    return archive_file(std::span<const std::uint8_t>(bytes));
}

// What the file holds, read through a descriptor of its own.
inline std::vector<std::uint8_t> file_bytes(const ArchiveFile& file) {
    auto reader = file.open_for_reading();
    if (!reader) throw std::runtime_error(reader.error());
    // The recorded size decides how much is read: a shorter file throws below, bytes past that
    // size go unnoticed.
    std::vector<std::uint8_t> bytes(file.size());
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto count = ::read(reader.value().get(), bytes.data() + done, bytes.size() - done);
        // Zero means the file ended early; without this check the loop would spin there.
        if (count <= 0) throw std::runtime_error("short read");
        done += static_cast<std::size_t>(count);
    }
    return bytes;
}

}  // namespace velmo::testing
