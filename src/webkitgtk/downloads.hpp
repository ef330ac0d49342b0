#pragma once

// Downloads of the web engine: every one is put to the application before anything is
// written, and the ones it lets through go to the place the user picks in a save dialog.

#include <webkit2/webkit2.h>

#include "shell/events.hpp"

namespace velmo::webkitgtk {

// Asks events about every download of the context's views. events outlives the context.
void watch_downloads(WebKitWebContext* context, ShellEvents& events);

// Marks a download started from the client's own menu rather than by a page.
void mark_chosen_by_user(WebKitDownload* download);

// A frame inside the page answered with an attachment, which the engine would download:
// TRUE when the application refused it and the response was ignored.
gboolean refuse_frame_download(WebKitResponsePolicyDecision* decision, const char* window_label,
                               ShellEvents& events);

}  // namespace velmo::webkitgtk
