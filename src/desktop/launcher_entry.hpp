#pragma once

// The application's badge count for docks and launchers, sent as the launcher-entry signal.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <gio/gio.h>

#include "base/result.hpp"

namespace velmo::desktop {

// "application://" followed by the desktop entry's file name.
std::string launcher_app_uri(std::string_view desktop_file_id);

// The Update signal's properties: the count, visible unless there is none. Floating.
GVariant* launcher_properties(std::optional<std::uint32_t> count);

Result<void> send_launcher_update(GDBusConnection* bus, std::string_view app_uri, std::optional<std::uint32_t> count);

}  // namespace velmo::desktop
