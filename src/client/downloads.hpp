#pragma once

// Files the server offers for download. Only the server's own pages in the main window may
// start one, and only through a save dialog: nothing is written without the user's choice.

#include <string>
#include <string_view>

#include "state/app.hpp"
#include "shell/downloads.hpp"

namespace velmo {

// Ask the user when the main window's top page downloads from the server's origin (a
// blob: address the server's page made counts as the server's), or when the user chose
// the download from the client's menu; cancel everything else.
DownloadAnswer download_policy(App& app, const DownloadRequest& request);

// The name the save dialog proposes: the last part of the suggestion without leading dots
// or spaces, control characters replaced, at most 255 bytes; "download" when nothing is left.
std::string download_file_name(std::string_view suggested);

// Tells the user, with a notification, that the file at path is complete; its buttons open
// the file and show it in its folder.
void announce_download(App& app, std::string_view path);

}  // namespace velmo
