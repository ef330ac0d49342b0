#include "desktop/desktop.hpp"

#include <string>

#include <gio/gio.h>

#include "base/file_io.hpp"

namespace velmo::desktop {
namespace {

std::optional<std::filesystem::path> below(const char* base, std::string_view identifier) {
    if (base == nullptr || *base == '\0' || identifier.empty()) return std::nullopt;
    return std::filesystem::path(base) / std::string(identifier);
}

}  // namespace

std::optional<std::filesystem::path> user_config_dir(std::string_view identifier) {
    return below(g_get_user_config_dir(), identifier);
}

std::optional<std::filesystem::path> user_cache_dir(std::string_view identifier) {
    return below(g_get_user_cache_dir(), identifier);
}

std::optional<std::filesystem::path> user_data_dir(std::string_view identifier) {
    return below(g_get_user_data_dir(), identifier);
}

std::optional<std::filesystem::path> private_folder(const std::optional<std::filesystem::path>& folder) {
    if (!folder || !create_private_folder(*folder)) return std::nullopt;
    return folder;
}

Result<void> open_with_default_handler(std::string_view url) {
    g_autoptr(GError) error = nullptr;
    if (g_app_info_launch_default_for_uri(std::string(url).c_str(), nullptr, &error)) return {};
    return fail(error != nullptr ? error->message : "cannot open " + std::string(url));
}

}  // namespace velmo::desktop
