#include <cstddef>
#include <cstdint>
#include <string_view>

#include "updater/manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto manifest = velmo::read_manifest(std::string_view(reinterpret_cast<const char*>(data), size));
    if (manifest) {
        // A manifest that reads must hold a version that parses again as written.
        if (!velmo::parse_semver(manifest.value().version)) __builtin_trap();
    }
    return 0;
}
