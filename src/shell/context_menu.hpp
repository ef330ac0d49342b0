#pragma once

// What a right click in a page may offer. The shell describes what is under the pointer;
// the application answers with the items, in order.

#include <string>
#include <vector>

namespace velmo {

struct ContextMenuTarget {
    std::string link_url;  // empty: no link
    bool image = false;
    bool editable = false;
    bool selection = false;
    bool spelling_guesses = false;  // the engine proposes replacements for a misspelled word
};

enum class ContextMenuItem {
    spelling_guesses,  // the engine's own replacement items, as it offers them
    open_link_in_browser,
    copy_link_address,
    copy_image,
    save_image_as,
    cut,
    copy,
    paste,
    select_all,
    reload,
    separator,
};

using ContextMenuItems = std::vector<ContextMenuItem>;

}  // namespace velmo
