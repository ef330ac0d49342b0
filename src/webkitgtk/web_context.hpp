#pragma once

// The one web context shared by every window: the local pages, the page bridge and the
// web engine's storage under the application's own folders.

#include <filesystem>
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

#include "desktop/gobject_ptr.hpp"

namespace velmo::webkitgtk {

// data_dir, cache_dir: where the engine keeps cookies, local storage and its caches;
// nullopt leaves them in memory. sandbox_unavailable is set to the reason when the web
// processes cannot be sandboxed here.
desktop::GObjectPtr<WebKitWebContext> make_web_context(const std::optional<std::filesystem::path>& data_dir,
                                              const std::optional<std::filesystem::path>& cache_dir,
                                              std::optional<std::string>& sandbox_unavailable);

}  // namespace velmo::webkitgtk
