#pragma once

// What the shell asks before a download may write anything, and what it reports after.

#include <string>

namespace velmo {

enum class DownloadDecision { ask_user, cancel };

// A download the web engine is about to write, with what the engine knows of who started it.
struct DownloadRequest {
    std::string window_label;
    std::string url;
    std::string suggested_name;  // as the engine proposes it, from the server's headers or the address
    bool from_subframe = false;  // a response in a frame inside the page
    bool chosen_by_user = false;  // started from the client's own menu, not by a page
};

// ask_user: the save dialog opens on the user's download folder with file_name filled in;
// nothing is written unless the user accepts.
struct DownloadAnswer {
    DownloadDecision decision = DownloadDecision::cancel;
    std::string file_name;
};

}  // namespace velmo
