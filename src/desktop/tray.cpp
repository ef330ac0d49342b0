/*
 * Puts an icon with a menu on the session bus and keeps its state while the bus is still on its
 * way. Requests go through Tray to a shared Impl, which holds the menu, the exported item and the
 * watch for a tray host. A request made before the bus has answered is parked and turned into an
 * item when the connection comes; the attention state is stored apart, so it reaches an item made
 * at either moment. Clicks and chosen menu entries flow back through ShellEvents.
 */
#include "desktop/tray.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "base/log.hpp"
#include "desktop/dbusmenu_menu.hpp"
#include "desktop/gobject_ptr.hpp"
#include "desktop/tray_host_watch.hpp"
#include "desktop/tray_item.hpp"

namespace velmo::desktop {
namespace {

// Goes both to the menu object and into the item's Menu property; the two must name the same path
// for the host to find the menu.
constexpr const char* MENU_PATH = "/MenuBar";
// The configured pixels must be exactly 32 * 32 * 4 = 4096 bytes; with another size the item
// carries no pixmap at all.
constexpr int ICON_SIDE = 32;
constexpr const char* NO_TRAY = "there is no tray icon";
constexpr const char* TRAY_EXISTS = "the tray icon exists already";
constexpr const char* NO_MENU_ITEM = "there is no menu item with that id";

constexpr const char* NO_TRAY_ITEM = "the tray icon could not be registered";

}  // namespace

struct Tray::Impl {
    Impl(const Config& config, ShellEvents& events, std::string icon_name)
        : config(config), events(events), icon_name(std::move(icon_name)) {}

    // Replaces item with a freshly exported one, or leaves it null on failure. The stored
    // attention is applied at once, since mentions may have been counted before there was an item
    // to mark.
    Result<void> make_item(const TrayOptions& request) {
        g_autoptr(GError) error = nullptr;
        item = TrayItem::create(bus.get(), item_info(request), request.tooltip, item_handlers(), &error);
        if (!item) return fail(error != nullptr ? error->message : TRAY_EXISTS);
        item->set_attention(attention);
        return {};
    }

    // An icon created before the bus arrived is registered now.
    void bus_arrived(GDBusConnection* connection) {
        if (connection != nullptr) {
            bus = retain(connection);
            host_watch = std::make_unique<TrayHostWatch>(connection);
            if (waiting) {
                if (auto made = make_item(*waiting); !made) log_line(std::string(NO_TRAY_ITEM) + ": " + made.error());
            }
        }
        // Dropped whether or not a connection came: without a bus there will be no item, and
        // set_tooltip must not go on updating a request that nobody will read.
        waiting.reset();
    }

    TrayItemInfo item_info(const TrayOptions& request) const {
        TrayItemInfo info{.id = std::string(config.identifier),
                          .title = std::string(config.product_name),
                          .menu_path = MENU_PATH};
        if (request.with_icon) {
            info.icon_rgba.assign(config.window_icon_rgba.begin(), config.window_icon_rgba.end());
            info.icon_side = ICON_SIDE;
            info.icon_name = icon_name;
        }
        return info;
    }

    TrayItemHandlers item_handlers() {
        // The handler holds a bare this, which is sound because the item that keeps it belongs to
        // the same Impl. The other two clicks are accepted and do nothing.
        return {[this] { events.reopen(); }, [] {}, [] {}};
    }

    const Config& config;
    ShellEvents& events;
    const std::string icon_name;
    GObjectPtr<GDBusConnection> bus;  // null until the session bus is there, and without one
    bool bus_answered = false;
    // The icon asked for before the bus arrived.
    std::optional<TrayOptions> waiting;
    bool created = false;
    bool attention = false;
    std::unique_ptr<DbusmenuMenu> menu;
    // The windows' own items, each with the item it follows, not yet in the tray's menu.
    std::vector<std::pair<std::string, MenuItem>> window_only;
    std::unique_ptr<TrayItem> item;  // null without a session bus
    std::unique_ptr<TrayHostWatch> host_watch;  // null without a session bus
};

Tray::Tray(const Config& config, ShellEvents& events, std::string icon_name, SessionBus& bus)
    : impl_(std::make_shared<Impl>(config, events, std::move(icon_name))) {
    // The bus may answer after the tray is gone, so the callback holds a weak pointer and does
    // nothing once the Impl has expired.
    bus.with([impl = std::weak_ptr<Impl>(impl_)](GDBusConnection* connection) {
        if (auto alive = impl.lock()) {
            alive->bus_answered = true;
            alive->bus_arrived(connection);
        }
    });
}

Tray::~Tray() = default;

// Without a session bus there is nowhere to show the icon; the client still runs, as it
// does when no tray host is present.
Result<void> Tray::create(const TrayOptions& request) {
    if (impl_->created) return fail(TRAY_EXISTS);
    auto& events = impl_->events;
    auto menu = std::make_unique<DbusmenuMenu>(MENU_PATH, request.menu,
                                               [&events](std::string_view id) { events.item_chosen(id); });
    // With a connection the item is made now, and a failure returns before anything is stored, so
    // create may be called again. While the answer is pending the request waits. If the bus has
    // answered without a connection, neither happens and the call still succeeds.
    if (impl_->bus) {
        if (auto made = impl_->make_item(request); !made) return made;
    } else if (!impl_->bus_answered) {
        impl_->waiting = request;
    }
    impl_->menu = std::move(menu);
    impl_->window_only = request.window_only_items;
    impl_->created = true;
    return {};
}

bool Tray::host_present() const { return impl_->host_watch && impl_->host_watch->present(); }

Result<void> Tray::set_tooltip(std::string_view text) {
    if (!impl_->created) return fail(NO_TRAY);
    if (impl_->item) impl_->item->set_tooltip(std::string(text));
    // Keeps a parked request current, so that the item made from it later starts with the latest
    // text.
    if (impl_->waiting) impl_->waiting->tooltip = text;
    return {};
}

void Tray::set_mentions(std::uint32_t count) {
    // Just the step between zero and more matters: going from 3 to 5 leaves the flag true, and the
    // item then sends no signals.
    impl_->attention = count > 0;
    if (impl_->item) impl_->item->set_attention(impl_->attention);
}

Result<void> Tray::set_menu_item(std::string_view item_id, std::string_view label, bool enabled) {
    if (!impl_->menu || !impl_->menu->set_item(item_id, label, enabled)) return fail(NO_MENU_ITEM);
    return {};
}

Result<void> Tray::offer(std::string_view item_id) {
    if (!impl_->menu) return fail(NO_TRAY);
    auto& waiting = impl_->window_only;
    const auto it = std::find_if(waiting.begin(), waiting.end(), [&](const auto& pair) { return pair.second.id == item_id; });
    // An item that has already joined the menu is no longer in this list, so offering it a second
    // time succeeds without inserting it again.
    if (it == waiting.end()) return impl_->menu->has_item(item_id) ? Result<void>{} : fail(NO_MENU_ITEM);
    // The entry is read here before it is erased below; the iterator is invalid after that.
    impl_->menu->insert_after(it->first, it->second);
    waiting.erase(it);
    return {};
}

}  // namespace velmo::desktop
