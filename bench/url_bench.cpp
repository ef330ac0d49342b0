// Parse time per byte for inputs from 1 KB to 1 MB; a flat "per_byte" column
// shows that parsing stays linear in the input size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "url/url.hpp"

namespace {

// Appends whole units until the text holds at least `size` bytes, so it can overshoot, and the
// suffix comes on top. With a 20-byte prefix, an 8-byte unit and size 1024, 126 units give 1028
// bytes.
std::string build(std::string_view prefix, std::string_view unit, std::size_t size,
                  std::string_view suffix) {
    std::string out(prefix);
    while (out.size() < size) out.append(unit);
    out.append(suffix);
    return out;
}

// Input shapes that exercise different states of the parser.
std::string make_input(std::int64_t shape, std::size_t size) {
    switch (shape) {
        case 0: return build("https://example.com/", "segment/", size, "");
        case 1: return build("https://example.com/", "a/../b/./%2e%2E/", size, "");
        case 2: return build("https://example.com/?", "key=va lue&", size, "");
        case 3: return build("https://example.com/#", "frag <ment> ", size, "");
        case 4: return build("https://", "user:pa@ss", size, "@example.com/");
        case 5: return build("https://", "label.", size, "example/");
        case 6: return build("https://", "b\xC3\xBC" "cher.", size, "example/");
        // The literal is split because a hex escape takes every hex digit that follows: the "c" of
        // "cher" would otherwise join \xBC.
        case 7: return build("data:", "text/plain;base64,QUJD ", size, "");
        default: return build("file:///C:/", "dir\\", size, "");
    }
}

// Indexed by the shape number, so the order must match the cases of make_input; its default case
// is shape 8.
const char* const SHAPE_NAMES[] = {"path",     "dot_segments", "query",  "fragment",
                                   "userinfo", "ascii_host",   "idn_host (refused past 16 KiB)", "opaque_path",
                                   "file_path"};

void parse_url(benchmark::State& state) {
    const std::int64_t shape = state.range(0);
    const std::string input = make_input(shape, static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        auto result = velmo::url::parse(input);
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(SHAPE_NAMES[shape]);
    // Counts the real input length, which can exceed the requested size.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(input.size()));
    // The rate is bytes per second, and inverting it gives seconds per byte: 1028 bytes parsed in
    // 2.056 microseconds show as 2 ns.
    state.counters["per_byte"] = benchmark::Counter(
        static_cast<double>(input.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Nine shapes times four sizes, 36 runs. A new shape needs a case, a name and a wider range here.
BENCHMARK(parse_url)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 8, 1), {1 << 10, 1 << 14, 1 << 17, 1 << 20}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
