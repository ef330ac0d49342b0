#include "webkitgtk/memory_pressure.hpp"

#include <algorithm>

#include <unistd.h>

namespace velmo::webkitgtk {
namespace {

// Past half the limit the process drops what it can rebuild (decoded images, font and page
// caches); past three quarters it does so at once, and again until it is below. The engine
// never ends the process itself: that is the kernel's last resort, and the client loads the
// page again after it.
constexpr double CONSERVATIVE_THRESHOLD = 0.5;
constexpr double STRICT_THRESHOLD = 0.75;
constexpr double NEVER_KILL = 0;
// How often the process measures itself, in seconds.
constexpr double POLL_INTERVAL = 10;

std::uint64_t physical_memory_mb() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size) / (1024 * 1024);
}

}  // namespace

std::uint64_t page_memory_limit_mb(std::uint64_t physical_mb) {
    return std::clamp(physical_mb / 4, PAGE_MEMORY_MIN_MB, PAGE_MEMORY_MAX_MB);
}

WebKitMemoryPressureSettings* page_memory_pressure_settings() {
    WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(settings,
                                                     static_cast<guint>(page_memory_limit_mb(physical_memory_mb())));
    webkit_memory_pressure_settings_set_strict_threshold(settings, STRICT_THRESHOLD);
    webkit_memory_pressure_settings_set_conservative_threshold(settings, CONSERVATIVE_THRESHOLD);
    webkit_memory_pressure_settings_set_kill_threshold(settings, NEVER_KILL);
    webkit_memory_pressure_settings_set_poll_interval(settings, POLL_INTERVAL);
    return settings;
}

}  // namespace velmo::webkitgtk
