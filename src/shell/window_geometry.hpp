#pragma once

#include <functional>
#include <map>
#include <string>

namespace velmo {

// Where a window was and how it was shown, as the geometry store remembers it.
struct WindowGeometry {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    int prev_x = 0;  // the position to return to from maximised or full screen
    int prev_y = 0;
    bool maximized = false;
    bool visible = false;
    bool decorated = true;
    bool fullscreen = false;

    bool operator==(const WindowGeometry&) const = default;
};

// By window label.
using WindowGeometries = std::map<std::string, WindowGeometry, std::less<>>;

}  // namespace velmo
