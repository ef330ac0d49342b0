/*
 * Empties the engine's right-click menu and fills it again with the items the application asks
 * for. On each context-menu signal the engine's useful items are set aside, the hit is described
 * to ShellEvents, and the returned list is turned into menu items in its order. The items set
 * aside are held only until the handler returns; after that the menu's own references keep the
 * ones it shows. Open-link and save-image are activated later, so their actions carry a copy of
 * the address.
 */
#include "webkitgtk/context_menu.hpp"

#include <map>
#include <string>
#include <vector>

#include "base/translate.hpp"
#include "desktop/callback_guard.hpp"
#include "webkitgtk/downloads.hpp"
#include "desktop/gobject_ptr.hpp"

namespace velmo::webkitgtk {
namespace {

constexpr const char* OPEN_LINK_IN_BROWSER = N_("Open Link in Browser");
constexpr const char* COPY_LINK_ADDRESS = N_("Copy Link Address");
constexpr const char* COPY_IMAGE = N_("Copy Image");
constexpr const char* SAVE_IMAGE_AS = N_("Save Image As…");
constexpr const char* ADDRESS_KEY = "velmo-address";

using ItemRef = desktop::GObjectPtr<WebKitContextMenuItem>;

// The engine's own items, kept so that their enabled state and spelling guesses survive.
struct EngineItems {
    // In the engine's order, and only those that can be chosen.
    std::vector<ItemRef> guesses;
    // One item for each action: emplace keeps the first if the engine offers an action twice.
    std::map<WebKitContextMenuAction, ItemRef> stock;
};

bool is_guess(WebKitContextMenuAction action) {
    return action == WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS || action == WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND ||
           action == WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING || action == WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING;
}

// A spelling item that cannot work ("No Guesses Found", or learning a word without a
// personal dictionary) is left out rather than shown greyed.
bool can_be_chosen(WebKitContextMenuItem* item, WebKitContextMenuAction action) {
    if (action == WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND) return false;
    GAction* gaction = webkit_context_menu_item_get_gaction(item);
    // An item without a GAction has no state to ask for and counts as choosable.
    return gaction == nullptr || g_action_get_enabled(gaction);
}

EngineItems take_engine_items(WebKitContextMenu* menu) {
    EngineItems kept;
    for (GList* node = webkit_context_menu_get_items(menu); node != nullptr; node = node->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
        const auto action = webkit_context_menu_item_get_stock_action(item);
        if (is_guess(action)) {
            // The reference is needed because remove_all below drops the menu's own.
            if (can_be_chosen(item, action)) kept.guesses.push_back(desktop::retain(item));
        } else if (action != WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION && action != WEBKIT_CONTEXT_MENU_ACTION_CUSTOM) {
            // Separators, which have no action, and custom items are not kept; the application's
            // list decides where separators go.
            kept.stock.emplace(action, desktop::retain(item));
        }
    }
    // Only after the walk, since the list being walked belongs to the menu.
    webkit_context_menu_remove_all(menu);
    return kept;
}

std::string text_or_empty(const char* text) { return text != nullptr ? text : ""; }

ContextMenuTarget target_of(WebKitHitTestResult* hit, const EngineItems& engine) {
    ContextMenuTarget target;
    if (webkit_hit_test_result_context_is_link(hit)) target.link_url = text_or_empty(webkit_hit_test_result_get_link_uri(hit));
    // An image without an address does not count as one, because saving it needs the address.
    target.image = webkit_hit_test_result_context_is_image(hit) && webkit_hit_test_result_get_image_uri(hit) != nullptr;
    target.editable = webkit_hit_test_result_context_is_editable(hit);
    target.selection = webkit_hit_test_result_context_is_selection(hit);
    // Tells of the filtered list: a menu whose only spelling item was "No Guesses Found" gives
    // false here.
    target.spelling_guesses = !engine.guesses.empty();
    return target;
}

void on_open_link(GSimpleAction* action, GVariant*, gpointer data) {
    const char* address = static_cast<const char*>(g_object_get_data(G_OBJECT(action), ADDRESS_KEY));
    // The new-window policy hands web and mail addresses to the browser, and nothing else;
    // the user chose the item.
    if (address == nullptr) return;
    const NavigationRequest request{address, true, true};
    desktop::guard_callback([&] { static_cast<ShellEvents*>(data)->navigation(request); });
}

void on_save_image(GSimpleAction* action, GVariant*, gpointer view) {
    const char* address = static_cast<const char*>(g_object_get_data(G_OBJECT(action), ADDRESS_KEY));
    if (address == nullptr) return;
    // The call hands over a reference, released at the end of this function. The mark set below
    // stays on the download object until on_decide_destination reads it.
    g_autoptr(WebKitDownload) download = webkit_web_view_download_uri(WEBKIT_WEB_VIEW(view), address);
    if (download != nullptr) mark_chosen_by_user(download);
}

desktop::GObjectPtr<GSimpleAction> action_with_address(const char* name, const std::string& address) {
    auto action = desktop::adopt(g_simple_action_new(name, nullptr));
    // The action owns this copy and frees it with itself, so the address outlives both the
    // caller's string and the hit test result.
    g_object_set_data_full(G_OBJECT(action.get()), ADDRESS_KEY, g_strdup(address.c_str()), g_free);
    return action;
}

WebKitContextMenuItem* open_link_item(const std::string& link, ShellEvents* events) {
    auto action = action_with_address("open-link-in-browser", link);
    // ShellEvents is passed as a plain pointer, so nothing disconnects this handler when it goes;
    // it relies on events outliving the view.
    g_signal_connect(action.get(), "activate", G_CALLBACK(on_open_link), events);
    return webkit_context_menu_item_new_from_gaction(G_ACTION(action.get()), translate(OPEN_LINK_IN_BROWSER).c_str(),
                                                     nullptr);
}

WebKitContextMenuItem* save_image_item(const std::string& image, WebKitWebView* view) {
    auto action = action_with_address("save-image-as", image);
    // The view is a GObject, so the connection can be tied to it: once the view is gone,
    // activating the item no longer calls on_save_image.
    g_signal_connect_object(action.get(), "activate", G_CALLBACK(on_save_image), view, GConnectFlags{});
    return webkit_context_menu_item_new_from_gaction(G_ACTION(action.get()), translate(SAVE_IMAGE_AS).c_str(), nullptr);
}

// The engine's item where it offered one, so that it keeps its enabled state. The menu
// takes a reference of its own to a kept item and sinks a new one.
WebKitContextMenuItem* stock_item(EngineItems& engine, WebKitContextMenuAction action) {
    // For example, a Cut that the engine offered greyed comes back greyed, while a Reload it did
    // not offer is made new from the stock action.
    const auto found = engine.stock.find(action);
    if (found != engine.stock.end()) return found->second.get();
    return webkit_context_menu_item_new_from_stock_action(action);
}

void append(WebKitContextMenu* menu, WebKitContextMenuItem* item) { webkit_context_menu_append(menu, item); }

void add_item(WebKitContextMenu* menu, ContextMenuItem item, EngineItems& engine, WebKitHitTestResult* hit,
              WebKitWebView* view, ShellEvents* events) {
    switch (item) {
        case ContextMenuItem::spelling_guesses:
            // One entry of the application's list may become several menu items, or none when
            // there are no guesses.
            for (const auto& guess : engine.guesses) append(menu, guess.get());
            return;
        case ContextMenuItem::open_link_in_browser:
            return append(menu, open_link_item(text_or_empty(webkit_hit_test_result_get_link_uri(hit)), events));
        case ContextMenuItem::copy_link_address:
            // Made new rather than taken from the kept items, because the label is the client's
            // own; the stock action still does the copying. Copy Image below works the same way.
            return append(menu, webkit_context_menu_item_new_from_stock_action_with_label(
                                    WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
                                    translate(COPY_LINK_ADDRESS).c_str()));
        case ContextMenuItem::copy_image:
            return append(menu, webkit_context_menu_item_new_from_stock_action_with_label(
                                    WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, translate(COPY_IMAGE).c_str()));
        case ContextMenuItem::save_image_as:
            return append(menu, save_image_item(text_or_empty(webkit_hit_test_result_get_image_uri(hit)), view));
        case ContextMenuItem::cut: return append(menu, stock_item(engine, WEBKIT_CONTEXT_MENU_ACTION_CUT));
        case ContextMenuItem::copy: return append(menu, stock_item(engine, WEBKIT_CONTEXT_MENU_ACTION_COPY));
        case ContextMenuItem::paste: return append(menu, stock_item(engine, WEBKIT_CONTEXT_MENU_ACTION_PASTE));
        case ContextMenuItem::select_all: return append(menu, stock_item(engine, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL));
        case ContextMenuItem::reload: return append(menu, stock_item(engine, WEBKIT_CONTEXT_MENU_ACTION_RELOAD));
        case ContextMenuItem::separator: return append(menu, webkit_context_menu_item_new_separator());
    }
}

gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                         gpointer data) {
    auto* events = static_cast<ShellEvents*>(data);
    // TRUE tells the engine that the signal is handled, and no menu is shown.
    if (events == nullptr) return TRUE;
    // Must come before target_of, which reads the kept guesses, and must stay alive until the loop
    // below has appended its items.
    auto engine = take_engine_items(menu);
    const auto items = desktop::guard_callback([&] { return events->context_menu(target_of(hit, engine)); }, ContextMenuItems{});
    for (const auto item : items) add_item(menu, item, engine, hit, view, events);
    // An empty list suppresses the menu, since the engine's items are already removed and showing
    // it would give an empty one.
    return items.empty() ? TRUE : FALSE;
}

}  // namespace

void connect_context_menu(WebKitWebView* view, ShellEvents* events) {
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), events);
}

}  // namespace velmo::webkitgtk
