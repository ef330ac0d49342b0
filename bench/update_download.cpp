// Downloads one archive with the updater and prints what it cost, for update_download.py.
// Usage: update_download URL
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "updater/download.hpp"

namespace {

// A line of /proc/self/status in kilobytes, e.g. VmRSS (now) or VmHWM (the peak so far).
long status_kib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: update_download URL\n");
        return 2;
    }
    const long base_kib = status_kib("VmRSS");
    velmo::UpdateInfo update{.version = "0.0.0", .current_version = "0.0.0", .download_url = argv[1]};
    std::size_t chunks = 0;
    const auto started = std::chrono::steady_clock::now();
    const auto archive = velmo::download_update(update, [&](std::size_t, std::optional<std::uint64_t>) { ++chunks; });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!archive) {
        std::fprintf(stderr, "%s\n", archive.error().c_str());
        return 1;
    }
    std::printf("{\"bytes\": %zu, \"seconds\": %.4f, \"chunks\": %zu, \"base_kib\": %ld, \"peak_kib\": %ld}\n",
                archive.value().size(), seconds, chunks, base_kib, status_kib("VmHWM"));
    return 0;
}
