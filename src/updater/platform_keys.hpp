#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// The manifest's platform keys in the order they are tried: "<os>-<arch>-<bundle kind>",
// then "<os>-<arch>".
std::vector<std::string> platform_keys(std::string_view os, std::string_view arch);

// The keys of this build: "linux" and the processor the program was compiled for.
std::vector<std::string> platform_keys();

// The processor name used in the keys: "x86_64", "x86", "arm" or "aarch64".
std::string_view build_arch();

// A processor name as systems write it ("armv7l", "i686", "amd64", "arm64", ...) in the form
// the keys use; other names are returned unchanged.
std::string client_arch(std::string_view name);

// ["linux-x86_64-bundle", "linux-x86_64"], as the fallback-platforms failure writes them.
std::string format_key_list(const std::vector<std::string>& keys);

}  // namespace velmo
