// Unpacks whatever comes into a fresh folder: the unpacker must neither crash nor write
// anything outside that folder, whatever the archive holds.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

#include "base/unique_fd.hpp"
#include "updater/archive_unpack.hpp"

namespace {

namespace fs = std::filesystem;

// Everything the fuzzer unpacks lies under one folder, next to a sentinel folder that no
// archive may reach.
struct Playground {
    fs::path root = fs::temp_directory_path() / ("velmo-archive-fuzz-" + std::to_string(::getpid()));
    fs::path target = root / "target";
    fs::path outside = root / "outside";
    Playground() {
        fs::remove_all(root);
        fs::create_directories(outside);
    }
    ~Playground() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Playground playground;
    std::error_code error;
    fs::remove_all(playground.target, error);
    fs::create_directories(playground.target);
    const velmo::UniqueFd archive(::memfd_create("archive", MFD_CLOEXEC));
    if (size > 0 && ::write(archive.get(), data, size) != static_cast<ssize_t>(size)) std::abort();
    ::lseek(archive.get(), 0, SEEK_SET);
    auto unpacked = velmo::unpack_archive(archive.get(), playground.target);
    if (unpacked && !unpacked.value().string().starts_with(playground.target.string())) std::abort();
    // Nothing reached the sentinel or the folders around the target.
    if (!fs::is_empty(playground.outside)) std::abort();
    for (const auto& entry : fs::directory_iterator(playground.root)) {
        const auto name = entry.path().filename();
        if (name != "target" && name != "outside") std::abort();
    }
    return 0;
}
