// The picture step of notify for a picture already in the cache: one hash over the bytes
// and one existence check, no write.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "commands/picture_cache.hpp"
#include "commands/siphash.hpp"

namespace {

// Fills the picture with a fixed pattern, so every run hashes the same bytes. The cast keeps the
// low eight bits: index 9 gives 286, stored as 30. Four fixed bytes then replace the start, so
// index 4 (131) is the first to keep its pattern value.
std::vector<std::uint8_t> largest_picture() {
    std::vector<std::uint8_t> bytes(velmo::LARGEST_PICTURE);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
    const std::uint8_t signature[] = {0x89, 0x50, 0x4E, 0x47};
    std::copy(std::begin(signature), std::end(signature), bytes.begin());
    return bytes;
}

// The process id keeps two runs at the same time out of each other's folder.
std::filesystem::path bench_folder() {
    return std::filesystem::temp_directory_path() / ("velmo-notify-bench-" + std::to_string(::getpid()));
}

void BM_CachedPictureStep(benchmark::State& state) {
    const auto picture = largest_picture();
    const auto cache = bench_folder();
    // Stores the picture before timing starts, so the loop below meets only the cached case.
    if (!velmo::cache_picture(cache, picture)) {
        state.SkipWithError("cannot store the picture");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(velmo::cache_picture(cache, picture));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(picture.size()));
    std::filesystem::remove_all(cache);
}
BENCHMARK(BM_CachedPictureStep)->Unit(benchmark::kMicrosecond);

// Times the hash alone over the same picture, for comparison with the whole step above. A new hash
// object per iteration keeps one round's state out of the next.
void BM_SipHash13(benchmark::State& state) {
    const auto picture = largest_picture();
    for (auto _ : state) {
        velmo::SipHash13 hash;
        hash.write(picture);
        benchmark::DoNotOptimize(hash.finish());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(picture.size()));
}
BENCHMARK(BM_SipHash13)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
