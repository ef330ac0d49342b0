#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace velmo {

// SipHash-1-3 with both key words zero, 64-bit result, fed in pieces.
class SipHash13 {
public:
    void write(std::span<const std::uint8_t> bytes);
    std::uint64_t finish() const;

private:
    void compress(std::uint64_t word);

    std::array<std::uint64_t, 4> v_{0x736f6d6570736575ULL, 0x646f72616e646f6dULL, 0x6c7967656e657261ULL,
                                    0x7465646279746573ULL};
    std::array<std::uint8_t, 8> tail_{};
    std::size_t tail_size_ = 0;
    std::uint64_t total_ = 0;
};

}  // namespace velmo
