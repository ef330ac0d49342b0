/*
 * Checks which menu entries, in which order, are offered for what lies under the pointer: a link,
 * an image, a text field, a selection or just the page.
 */
#include <gtest/gtest.h>

#include "client/context_menu.hpp"

namespace velmo {
namespace {

using enum ContextMenuItem;

struct Case {
    std::string_view name;
    // Fields left out keep their defaults, so {} is a click on the plain page.
    ContextMenuTarget target;
    // The exact order counts, separators included.
    ContextMenuItems want;
};

// Web and mail links can be opened in the browser, while javascript: and file: links can only be
// copied. A linked image gets the link's entries, a separator, then the image's; Reload appears
// where neither a link, an image nor a text field was clicked.
TEST(ContextMenuTest, OffersWhatAChatNeedsWhereTheUserClicks) {
    const Case cases[] = {
        {"page", {}, {reload}},
        {"page with a selection", {.selection = true}, {copy, separator, reload}},
        {"web link", {.link_url = "https://example.org/a"}, {open_link_in_browser, copy_link_address}},
        {"mail link", {.link_url = "mailto:a@example.org"}, {open_link_in_browser, copy_link_address}},
        {"link the browser would not get", {.link_url = "javascript:alert(1)"}, {copy_link_address}},
        {"file link", {.link_url = "file:///etc/passwd"}, {copy_link_address}},
        {"image", {.image = true}, {copy_image, save_image_as}},
        {"linked image",
         {.link_url = "https://example.org/a", .image = true},
         {open_link_in_browser, copy_link_address, separator, copy_image, save_image_as}},
        {"text field", {.editable = true}, {cut, copy, paste, select_all}},
        {"misspelled word",
         {.editable = true, .spelling_guesses = true},
         {spelling_guesses, separator, cut, copy, paste, select_all}},
        // Guesses belong to text fields only.
        {"guesses outside a field", {.spelling_guesses = true}, {reload}},
    };
    for (const auto& c : cases) EXPECT_EQ(context_menu_items(c.target), c.want) << c.name;
}

}  // namespace
}  // namespace velmo
