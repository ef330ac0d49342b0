/*
 * Checks which entries a window's menu shows and where entries meant for that menu alone are put.
 * Results are reduced to lists of ids, with "-" for a separator, so order and separators are
 * compared in one step.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "webkitgtk/window_menu.hpp"

namespace velmo::webkitgtk {
namespace {

// The ids of the shown items, "-" for a separator.
std::vector<std::string> shown(const std::vector<MenuItem>& items) {
    std::vector<std::string> ids;
    for (const MenuItem* item : window_menu_items(items)) ids.push_back(item->separator() ? "-" : item->id);
    return ids;
}

TEST(WindowMenuTest, OffersOnlyItsItemsWithoutStraySeparators) {
    // An item with no fields set counts as a separator.
    const MenuItem separator{};
    const MenuItem open{.id = "open", .label = "Open"};
    const MenuItem quit{.id = "quit", .label = "Quit"};
    const MenuItem tray_only{.id = "tray", .label = "Only in the tray", .in_window_menu = false};
    // Separators must be tidied after hidden items are removed: without "tray", its two
    // neighbouring separators meet and have to become one.
    const struct {
        const char* name;
        std::vector<MenuItem> items;
        std::vector<std::string> want;
    } cases[] = {
        {"as given", {open, separator, quit}, {"open", "-", "quit"}},
        {"separators at the ends", {separator, open, separator}, {"open"}},
        {"separators side by side", {open, separator, separator, quit}, {"open", "-", "quit"}},
        {"a tray-only item leaves no double separator", {open, separator, tray_only, separator, quit},
         {"open", "-", "quit"}},
        {"nothing but separators", {separator, separator}, {}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(c.items), c.want) << c.name;
}

TEST(WindowMenuTest, ItemsOfTheWindowsMenuAloneFollowTheirItem) {
    const MenuItem change{.id = "change", .label = "Change"};
    const MenuItem quit{.id = "quit", .label = "Quit"};
    const MenuItem add{.id = "add", .label = "Add"};
    const MenuItem other{.id = "other", .label = "Other"};
    std::vector<std::string> ids;
    // "add" is tied to "change" and lands right behind it, before the separator. No item has the
    // id "missing", so "other" isn't lost but goes to the end.
    for (const auto& item : with_window_only_items({change, MenuItem{}, quit}, {{"change", add}, {"missing", other}}))
        ids.push_back(item.separator() ? "-" : item.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"change", "add", "-", "quit", "other"}));
}

}  // namespace
}  // namespace velmo::webkitgtk
