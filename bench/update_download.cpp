// Downloads one archive with the updater into a folder and prints what it cost, for
// update_download.py. The manifest-sized request first brings the HTTP and TLS libraries to
// the state a client is in before it downloads; the resident size after it is the idle one.
// Usage: update_download WARM_UP_URL URL FOLDER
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
    if (argc != 4) {
        std::fprintf(stderr, "usage: update_download WARM_UP_URL URL FOLDER\n");
        return 2;
    }
    const long start_kib = status_kib("VmRSS");
    velmo::UpdateInfo warm_up{.version = "0.0.0", .current_version = "0.0.0", .download_url = argv[1]};
    if (auto first = velmo::download_update(warm_up, argv[3], {}); !first) {
        std::fprintf(stderr, "%s\n", first.error().c_str());
        return 1;
    }
    const long idle_kib = status_kib("VmRSS");
    velmo::UpdateInfo update{.version = "0.0.0", .current_version = "0.0.0", .download_url = argv[2]};
    std::size_t chunks = 0;
    const auto started = std::chrono::steady_clock::now();
    const auto archive =
        velmo::download_update(update, argv[3], [&](std::size_t, std::optional<std::uint64_t>) { ++chunks; });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!archive) {
        std::fprintf(stderr, "%s\n", archive.error().c_str());
        return 1;
    }
    std::printf("{\"bytes\": %llu, \"seconds\": %.4f, \"chunks\": %zu, \"start_kib\": %ld, \"idle_kib\": %ld, "
                "\"peak_kib\": %ld}\n",
                static_cast<unsigned long long>(archive.value().size()), seconds, chunks, start_kib, idle_kib,
                status_kib("VmHWM"));
    return 0;
}
