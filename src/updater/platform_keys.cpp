/*
 * Joins system, processor and bundle kind into update keys, the most specific first. The processor
 * is fixed at compile time by predefined macros, and an unlisted one stops the build. Outside
 * spellings are mapped onto the same names, and a key list can be written out as quoted text.
 */
#include "updater/platform_keys.hpp"

#include "updater/bundle_marker.hpp"

namespace velmo {

namespace {

constexpr std::string_view OS = "linux";

}  // namespace

std::vector<std::string> platform_keys(std::string_view os, std::string_view arch) {
    const std::string base = std::string(os) + "-" + std::string(arch);
    return {base + "-" + std::string(BUNDLE_KIND), base};
}

std::vector<std::string> platform_keys() { return platform_keys(OS, build_arch()); }

std::string_view build_arch() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__i386__)
    return "x86";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__arm__)
    return "arm";
#else
#error "no update platform key is known for this processor"
#endif
}

std::string client_arch(std::string_view name) {
    if (name == "amd64" || name == "x64") return "x86_64";
    if (name == "i386" || name == "i486" || name == "i586" || name == "i686") return "x86";
    if (name == "arm64" || name == "armv8l" || name == "aarch64_be") return "aarch64";
    // Has to follow the test above: "armv8l" also starts with "armv" and would come out as "arm"
    // here.
    if (name.starts_with("armv") || name == "armhf" || name == "armel") return "arm";
    return std::string(name);
}

std::string format_key_list(const std::vector<std::string>& keys) {
    std::string list = "[";
    for (const std::string& key : keys) {
        // The bracket counts as one character, so the first key gets no comma.
        if (list.size() > 1) list += ", ";
        list += "\"" + key + "\"";
    }
    return list + "]";
}

}  // namespace velmo
