/*
 * Builds a web context in a fixed order: the storage manager, the memory limits, the context made
 * from both, then cookies, settings, sandbox and local scheme. What is construct-only has to be
 * ready before the context exists; the rest is applied to the finished context before the caller
 * can open a view in it.
 */
#include "webkitgtk/web_context.hpp"

#include "webkitgtk/bridge_host.hpp"
#include "webkitgtk/engine_settings.hpp"
#include "webkitgtk/local_scheme.hpp"
#include "webkitgtk/memory_pressure.hpp"
#include "webkitgtk/sandbox.hpp"

namespace velmo::webkitgtk {

desktop::GObjectPtr<WebKitWebContext> make_web_context(const std::optional<std::filesystem::path>& data_dir,
                                              const std::optional<std::filesystem::path>& cache_dir,
                                              std::optional<std::string>& sandbox_unavailable) {
    SandboxProbe sandbox;  // runs while the engine starts up
    desktop::GObjectPtr<WebKitWebsiteDataManager> data;
    // Both folders are needed for storage on disk; with just one of them given, everything stays
    // in memory.
    if (data_dir && cache_dir) {
        const auto web_data = (*data_dir / "webkit").string();
        const auto web_cache = (*cache_dir / "webkit").string();
        data = desktop::adopt(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                              web_data.c_str(), "base-cache-directory",
                                                              web_cache.c_str(), nullptr)));
    } else {
        data = desktop::adopt(webkit_website_data_manager_new_ephemeral());
    }
    // The settings are the network process's from its start, and the context's construct-only.
    WebKitMemoryPressureSettings* memory = page_memory_pressure_settings();
    // Takes no manager: the setting is process-wide, for the network process still to be started.
    webkit_website_data_manager_set_memory_pressure_settings(memory);
    auto context = desktop::adopt(WEBKIT_WEB_CONTEXT(g_object_new(
        WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(), "memory-pressure-settings", memory, nullptr)));
    // Freed only now, after both the network process's settings and the new context have been
    // given it.
    webkit_memory_pressure_settings_free(memory);
    // The base folders alone do not make cookies last; WebKit keeps them in memory until a file is
    // named. The condition matches the one above, so an ephemeral context writes none.
    if (data_dir && cache_dir) {
        const auto cookies = (*data_dir / "webkit" / "cookies.sqlite").string();
        webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context.get()),
                                                     cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
    configure_web_context(context.get());
    // WebKit wants the sandbox chosen before the first web process starts, so this cannot wait
    // until a view exists. The result is assigned either way and replaces whatever the caller's
    // variable held.
    sandbox_unavailable = enable_sandbox(context.get(), sandbox);
    register_local_scheme(context.get());
    prepare_web_context(context.get());
    return context;
}

}  // namespace velmo::webkitgtk
