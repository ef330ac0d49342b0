#pragma once

// The labels that name the client's windows and the views of its main window.

#include <string>
#include <string_view>

namespace velmo {

inline constexpr std::string_view MAIN_WINDOW = "main";
inline constexpr std::string_view LAUNCH_WINDOW = "updater";
// The views of the main window after its first are labelled "main/2", "main/3", ...
inline constexpr char VIEW_LABEL_SEPARATOR = '/';

// The window a view belongs to; a window's own label names itself.
constexpr std::string_view window_of_view(std::string_view label) {
    return label.substr(0, label.find(VIEW_LABEL_SEPARATOR));
}

// Events of the main window's first view may come without a label.
constexpr std::string_view view_or_main(std::string_view label) { return label.empty() ? MAIN_WINDOW : label; }

}  // namespace velmo
