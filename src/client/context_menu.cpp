/*
 * Chooses the entries of the right-click menu from what lies under the pointer. An editable field
 * gets the editing entries and nothing else; elsewhere the link, the image and the selection each
 * add a group in that order.
 */
#include "client/context_menu.hpp"

#include "client/window_policies.hpp"
#include "url/url.hpp"

namespace velmo {
namespace {

// The browser gets only the addresses the navigation policy would hand it.
bool opens_in_browser(std::string_view link) {
    auto parsed = url::parse(link);
    return parsed && goes_to_browser(parsed.value());
}

// A separator goes in only between groups. A linked image whose link the browser may open gives
// two link entries, a separator, then two image entries.
void add_group(ContextMenuItems& items, std::initializer_list<ContextMenuItem> group) {
    if (group.size() == 0) return;
    if (!items.empty()) items.push_back(ContextMenuItem::separator);
    items.insert(items.end(), group);
}

}  // namespace

ContextMenuItems context_menu_items(const ContextMenuTarget& target) {
    using enum ContextMenuItem;
    ContextMenuItems items;
    if (target.editable) {
        if (target.spelling_guesses) add_group(items, {spelling_guesses});
        add_group(items, {cut, copy, paste, select_all});
        return items;
    }
    if (!target.link_url.empty()) {
        if (opens_in_browser(target.link_url)) {
            add_group(items, {open_link_in_browser, copy_link_address});
        } else {
            add_group(items, {copy_link_address});
        }
    }
    if (target.image) add_group(items, {copy_image, save_image_as});
    if (target.selection) add_group(items, {copy});
    // A selection does not suppress reload: selected plain text offers copy, a separator and
    // reload.
    if (target.link_url.empty() && !target.image) add_group(items, {reload});
    return items;
}

}  // namespace velmo
