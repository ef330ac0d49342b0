#pragma once

// The prompt that asks the user whether a page may use a camera or microphone.

#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/events.hpp"

namespace velmo::webkitgtk {

// "camera and microphone", "microphone", ...
std::string describe_devices(const std::vector<PermissionKind>& kinds);
// Shows a modal prompt on parent naming the asking origin; the request is allowed or denied
// by the user's answer.
void ask_for_media(GtkWindow* parent, WebKitPermissionRequest* request, std::string_view origin,
                   const std::vector<PermissionKind>& kinds);

}  // namespace velmo::webkitgtk
