#include "commands/siphash.hpp"

#include <bit>

namespace velmo {
namespace {

using State = std::array<std::uint64_t, 4>;

void sip_round(State& v) {
    v[0] += v[1];
    v[1] = std::rotl(v[1], 13);
    v[1] ^= v[0];
    v[0] = std::rotl(v[0], 32);
    v[2] += v[3];
    v[3] = std::rotl(v[3], 16);
    v[3] ^= v[2];
    v[0] += v[3];
    v[3] = std::rotl(v[3], 21);
    v[3] ^= v[0];
    v[2] += v[1];
    v[1] = std::rotl(v[1], 17);
    v[1] ^= v[2];
    v[2] = std::rotl(v[2], 32);
}

std::uint64_t load_le(const std::uint8_t* bytes) {
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i) word = (word << 8) | bytes[i];
    return word;
}

}  // namespace

void SipHash13::compress(std::uint64_t word) {
    v_[3] ^= word;
    sip_round(v_);
    v_[0] ^= word;
}

void SipHash13::write(std::span<const std::uint8_t> bytes) {
    total_ += bytes.size();
    std::size_t offset = 0;
    if (tail_size_ > 0) {
        while (tail_size_ < tail_.size() && offset < bytes.size()) tail_[tail_size_++] = bytes[offset++];
        if (tail_size_ < tail_.size()) return;
        compress(load_le(tail_.data()));
        tail_size_ = 0;
    }
    for (; offset + 8 <= bytes.size(); offset += 8) compress(load_le(bytes.data() + offset));
    while (offset < bytes.size()) tail_[tail_size_++] = bytes[offset++];
}

std::uint64_t SipHash13::finish() const {
    State v = v_;
    std::uint64_t last = (total_ & 0xFF) << 56;
    for (std::size_t i = 0; i < tail_size_; ++i) last |= std::uint64_t{tail_[i]} << (8 * i);
    v[3] ^= last;
    sip_round(v);
    v[0] ^= last;
    v[2] ^= 0xFF;
    for (int i = 0; i < 3; ++i) sip_round(v);
    return v[0] ^ v[1] ^ v[2] ^ v[3];
}

}  // namespace velmo
