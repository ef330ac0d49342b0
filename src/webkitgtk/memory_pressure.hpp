#pragma once

// How much memory a web process may take before the engine makes it free its caches: a page
// left open for weeks gives back memory long before the kernel would have to end its process.

#include <cstdint>

#include <webkit2/webkit2.h>

namespace velmo::webkitgtk {

// The limit in megabytes for a computer with this much memory: a quarter of it, between
// MIN and MAX.
inline constexpr std::uint64_t PAGE_MEMORY_MIN_MB = 512;
inline constexpr std::uint64_t PAGE_MEMORY_MAX_MB = 2048;
std::uint64_t page_memory_limit_mb(std::uint64_t physical_mb);

// Settings for the web processes, and the network process, of the client's one web context;
// the caller frees them with webkit_memory_pressure_settings_free.
WebKitMemoryPressureSettings* page_memory_pressure_settings();

}  // namespace velmo::webkitgtk
