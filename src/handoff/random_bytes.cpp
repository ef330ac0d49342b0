#include "handoff/random_bytes.hpp"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <sys/random.h>

namespace velmo {

namespace {
// Requests up to this size are answered in full once the pool is ready.
constexpr std::size_t MAX_REQUEST = 256;
}  // namespace

Result<void> fill_random(std::span<unsigned char> out) {
    std::size_t filled = 0;
    while (filled < out.size()) {
        const std::size_t wanted = std::min(out.size() - filled, MAX_REQUEST);
        const ssize_t got = getrandom(out.data() + filled, wanted, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(std::generic_category().message(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    return {};
}

}  // namespace velmo
