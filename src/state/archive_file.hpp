#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "base/result.hpp"
#include "base/unique_fd.hpp"

namespace velmo {

// An update archive as it lies on disk: an unnamed file that only this process can reach,
// with the BLAKE2b-512 digest taken while it was written. Copies share the one open file,
// which closes (and so vanishes) with the last of them.
class ArchiveFile {
public:
    using Digest = std::array<std::uint8_t, 64>;

    ArchiveFile(std::shared_ptr<const UniqueFd> file, std::uint64_t size, const Digest& digest)
        : file_(std::move(file)), size_(size), digest_(digest) {}

    std::uint64_t size() const { return size_; }
    const Digest& digest() const { return digest_; }
    int fd() const { return file_->get(); }
    // A descriptor of its own, for reading only, positioned at the start: readers never
    // share a file offset.
    Result<UniqueFd> open_for_reading() const;

private:
    std::shared_ptr<const UniqueFd> file_;
    std::uint64_t size_;
    Digest digest_;
};

}  // namespace velmo
