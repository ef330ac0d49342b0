#pragma once

// The shell's own permissions for the window operations that pages may use on the
// window that shows them. A capability lists them next to the application's "allow-"
// permissions.

#include <array>
#include <optional>
#include <string_view>

namespace velmo {

inline constexpr std::string_view PERMISSION_START_DRAGGING = "window:start-dragging";
// The double-click on a drag region; granted apart from the title-bar button below.
inline constexpr std::string_view PERMISSION_TOGGLE_MAXIMIZE_BY_DRAG = "window:toggle-maximize-by-drag";
inline constexpr std::string_view PERMISSION_MINIMIZE = "window:minimize";
inline constexpr std::string_view PERMISSION_TOGGLE_MAXIMIZE = "window:toggle-maximize";
inline constexpr std::string_view PERMISSION_IS_MAXIMIZED = "window:is-maximized";
inline constexpr std::string_view PERMISSION_CLOSE = "window:close";

enum class WindowOperation { start_dragging, toggle_maximize_by_drag, minimize, toggle_maximize, is_maximized, close };

struct WindowOperationName {
    WindowOperation operation;
    std::string_view name;        // as the page names it on the bridge object
    std::string_view permission;
};

inline constexpr std::array<WindowOperationName, 6> WINDOW_OPERATIONS{{
    {WindowOperation::start_dragging, "startDragging", PERMISSION_START_DRAGGING},
    {WindowOperation::toggle_maximize_by_drag, "toggleMaximizeByDrag", PERMISSION_TOGGLE_MAXIMIZE_BY_DRAG},
    {WindowOperation::minimize, "minimize", PERMISSION_MINIMIZE},
    {WindowOperation::toggle_maximize, "toggleMaximize", PERMISSION_TOGGLE_MAXIMIZE},
    {WindowOperation::is_maximized, "isMaximized", PERMISSION_IS_MAXIMIZED},
    {WindowOperation::close, "close", PERMISSION_CLOSE},
}};

inline constexpr std::optional<WindowOperation> window_operation_named(std::string_view name) {
    for (const auto& entry : WINDOW_OPERATIONS) {
        if (entry.name == name) return entry.operation;
    }
    return std::nullopt;
}

inline constexpr std::string_view window_operation_name(WindowOperation operation) {
    for (const auto& entry : WINDOW_OPERATIONS) {
        if (entry.operation == operation) return entry.name;
    }
    return {};
}

inline constexpr std::string_view window_operation_permission(WindowOperation operation) {
    for (const auto& entry : WINDOW_OPERATIONS) {
        if (entry.operation == operation) return entry.permission;
    }
    return {};
}

}  // namespace velmo
