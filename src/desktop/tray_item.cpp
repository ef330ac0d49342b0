/*
 * Exports an object that tray hosts read for its icon, tooltip, status and menu path, and
 * announces it to the watcher. create exports the object first and then starts owning a name and
 * watching for the watcher; these two finish in either order, and registration goes out once both
 * a service name and a watcher are known. Setters change the stored state and then emit signals,
 * upon which hosts read the properties again through property(). Clicks come in through
 * on_method_call and are passed to the handlers.
 */
#include "desktop/tray_item.hpp"

#include <cstring>
#include <string_view>

#include <unistd.h>

#include "desktop/callback_guard.hpp"
#include "desktop/tray_pixmap.hpp"

namespace velmo::desktop {
namespace {

constexpr const char* ITEM_INTERFACE = "org.kde.StatusNotifierItem";
constexpr const char* ITEM_PATH = "/StatusNotifierItem";
constexpr const char* ITEM_NAME_PREFIX = "org.kde.StatusNotifierItem-";
constexpr const char* WATCHER_NAME = "org.kde.StatusNotifierWatcher";
constexpr const char* WATCHER_PATH = "/StatusNotifierWatcher";
constexpr const char* WATCHER_INTERFACE = "org.kde.StatusNotifierWatcher";
constexpr const char* CATEGORY = "ApplicationStatus";
constexpr const char* STATUS = "Active";
constexpr const char* ATTENTION_STATUS = "NeedsAttention";

// What the host can see by introspection, and what GDBus checks calls and property values against.
// A property added here needs a branch in property() unless an empty string is a right value for
// it.
constexpr const char* ITEM_XML = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

GDBusInterfaceInfo* item_interface() {
    // Parsed once and kept for the life of the process.
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(ITEM_XML, nullptr);
    // The result belongs to the static node and is not to be freed by the caller.
    return g_dbus_node_info_lookup_interface(node, ITEM_INTERFACE);
}

// An empty array of the pixmap type, for properties whose signature demands one even when there is
// no picture.
GVariant* no_pixmaps() { return icon_pixmaps({}, 0); }

void run(const std::function<void()>& handler) {
    // Calling an empty std::function throws, so an unset handler is skipped.
    if (handler) handler();
}

}  // namespace

// The marked picture is computed once from the member info_, because the parameter has been moved
// from by then. This needs info_ to stay declared ahead of marked_rgba_ in the class, as members
// are initialised in declaration order.
TrayItem::TrayItem(Key, GDBusConnection* bus, TrayItemInfo info, std::string tooltip, TrayItemHandlers handlers)
    : bus_(retain(bus)),
      info_(std::move(info)),
      tooltip_(std::move(tooltip)),
      marked_rgba_(with_mention_mark(info_.icon_rgba, info_.icon_side)),
      handlers_(std::move(handlers)) {}

std::unique_ptr<TrayItem> TrayItem::create(GDBusConnection* bus, TrayItemInfo info, std::string tooltip,
                                           TrayItemHandlers handlers, GError** error) {
    auto item = std::make_unique<TrayItem>(Key{}, bus, std::move(info), std::move(tooltip), std::move(handlers));
    // Exporting comes before the name and the registration, so that a host that learns of the item
    // finds an object to read. On failure the half-built item is destroyed, and its zero ids tell
    // the destructor there is nothing to release.
    if (!item->export_object(error)) return nullptr;
    item->watch_for_hosts();
    return item;
}

// The callbacks carry a bare this, so the watch, the name and the object are all given up here,
// while bus_ still holds the connection. An id of zero means that step was never reached.
TrayItem::~TrayItem() {
    if (watcher_id_ != 0) g_bus_unwatch_name(watcher_id_);
    if (owner_id_ != 0) g_bus_unown_name(owner_id_);
    if (object_id_ != 0) g_dbus_connection_unregister_object(bus_.get(), object_id_);
}

bool TrayItem::export_object(GError** error) {
    // There is no setter because the interface declares its properties read-only. The table is
    // static since GDBus may use it for as long as the object is registered.
    static const GDBusInterfaceVTable vtable{on_method_call, on_get_property, nullptr, {}};
    object_id_ = g_dbus_connection_register_object(bus_.get(), ITEM_PATH, item_interface(), &vtable, this, nullptr,
                                                   error);
    return object_id_ != 0;
}

// The item owns a name of its own, as the protocol asks; the watcher may appear at any time,
// and each time it does the item registers again.
void TrayItem::watch_for_hosts() {
    // Process 4242, for instance, asks for org.kde.StatusNotifierItem-4242-1. The suffix is fixed,
    // so a second item in the same process would compete for the same name.
    const std::string name = std::string(ITEM_NAME_PREFIX) + std::to_string(::getpid()) + "-1";
    // Without queueing, a name that is already taken is reported through on_name_lost at once, and
    // the item goes on under the connection's unique name instead of waiting.
    owner_id_ = g_bus_own_name_on_connection(bus_.get(), name.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                             on_name_acquired, on_name_lost, this, nullptr);
    watcher_id_ = g_bus_watch_name_on_connection(bus_.get(), WATCHER_NAME, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                 on_watcher_appeared, on_watcher_vanished, this, nullptr);
}

void TrayItem::register_with_watcher() {
    // Called whenever either half becomes known; the call that finds both in place sends the
    // registration. If the name settles first, service_ is set but no watcher is present, so
    // nothing is sent until on_watcher_appeared calls again.
    if (!watcher_present_ || service_.empty()) return;
    // No reply is awaited: a watcher that refuses leaves the client without a tray icon only.
    g_dbus_connection_call(bus_.get(), WATCHER_NAME, WATCHER_PATH, WATCHER_INTERFACE, "RegisterStatusNotifierItem",
                           g_variant_new("(s)", service_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                           nullptr, nullptr, nullptr);
}

void TrayItem::set_tooltip(std::string text) {
    // Stored before the signal goes out, since a host answers NewToolTip by reading the property.
    tooltip_ = std::move(text);
    emit("NewToolTip");
}

void TrayItem::set_attention(bool attention) {
    // Unchanged state sends nothing, which spares hosts from fetching the pictures again each time
    // the mention count moves.
    if (attention == attention_) return;
    attention_ = attention;
    // The ordinary icon changes along with the status, so a host that ignores the attention state
    // still shows the mark.
    emit("NewIcon");
    emit("NewAttentionIcon");
    emit("NewStatus", g_variant_new("(s)", attention_ ? ATTENTION_STATUS : STATUS));
}

void TrayItem::emit(const char* signal, GVariant* parameters) {
    // A null destination broadcasts the signal to whoever listens. A floating parameters variant
    // is consumed by the call, so callers do not release it.
    g_dbus_connection_emit_signal(bus_.get(), nullptr, ITEM_PATH, ITEM_INTERFACE, signal, parameters, nullptr);
}

// Returns a new floating variant that GDBus takes over. The type must match the one declared in
// ITEM_XML; the last line therefore suits string properties alone, and a property of another type
// needs its own branch.
GVariant* TrayItem::property(const char* name) const {
    const std::string_view property(name);
    if (property == "Category") return g_variant_new_string(CATEGORY);
    if (property == "Id") return g_variant_new_string(info_.id.c_str());
    if (property == "Title") return g_variant_new_string(info_.title.c_str());
    if (property == "Status") return g_variant_new_string(attention_ ? ATTENTION_STATUS : STATUS);
    if (property == "WindowId") return g_variant_new_int32(0);
    // While marked, the host must draw the marked pixels: a themed name would hide the mark.
    if (property == "IconName") return g_variant_new_string(attention_ ? "" : info_.icon_name.c_str());
    if (property == "IconPixmap") return icon_pixmaps(attention_ ? marked_rgba_ : info_.icon_rgba, info_.icon_side);
    // Offered whether or not attention is on, so a host can fetch it ahead of the status change.
    if (property == "AttentionIconPixmap") return icon_pixmaps(marked_rgba_, info_.icon_side);
    if (property == "OverlayIconPixmap") return no_pixmaps();
    // The fields are icon name, pixmaps, title and text. The client's tooltip goes in as the
    // title, and the @ makes the builder take over the ready-made array.
    if (property == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), tooltip_.c_str(), "");
    if (property == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (property == "Menu") return g_variant_new_object_path(info_.menu_path.c_str());
    // The other names are empty: the overlay and attention pictures travel as pixels.
    return g_variant_new_string("");
}

void TrayItem::on_method_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                              GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<TrayItem*>(data);
    // Answered before the handler runs, so the host does not wait for the application's work. None
    // of the methods has an output, hence the null value. Scroll gets its reply as well and is
    // otherwise ignored.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    guard_callback([&] {
        const std::string_view name(method);
        if (name == "Activate") run(self->handlers_.activate);
        if (name == "ContextMenu") run(self->handlers_.context_menu);
        if (name == "SecondaryActivate") run(self->handlers_.secondary_activate);
    });
}

GVariant* TrayItem::on_get_property(GDBusConnection*, const char*, const char*, const char*, const char* name,
                                    GError** error, gpointer data) {
    const auto* self = static_cast<const TrayItem*>(data);
    // An exception must not pass through GLib's C frames; the guard turns it into null, which
    // becomes a D-Bus error for the caller. GDBus expects the error to be set whenever null is
    // returned.
    GVariant* value = guard_callback([&] { return self->property(name); }, static_cast<GVariant*>(nullptr));
    if (value == nullptr) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_FAILED, "property %s is not available", name);
    return value;
}

void TrayItem::on_name_acquired(GDBusConnection*, const char* name, gpointer data) {
    auto* self = static_cast<TrayItem*>(data);
    guard_callback([&] {
        self->service_ = name;
        self->register_with_watcher();
    });
}

// Without the name of its own the item is still reachable through the connection's unique name.
void TrayItem::on_name_lost(GDBusConnection* bus, const char*, gpointer data) {
    auto* self = static_cast<TrayItem*>(data);
    guard_callback([&] {
        // The connection is null when it could not be used or has closed. service_ then becomes
        // empty, and register_with_watcher sends nothing.
        const char* unique = bus != nullptr ? g_dbus_connection_get_unique_name(bus) : nullptr;
        self->service_ = unique != nullptr ? unique : "";
        self->register_with_watcher();
    });
}

void TrayItem::on_watcher_appeared(GDBusConnection*, const char*, const char*, gpointer data) {
    auto* self = static_cast<TrayItem*>(data);
    guard_callback([&] {
        self->watcher_present_ = true;
        self->register_with_watcher();
    });
}

void TrayItem::on_watcher_vanished(GDBusConnection*, const char*, gpointer data) {
    // service_ is kept, so the next watcher to appear is given the same name straight away.
    static_cast<TrayItem*>(data)->watcher_present_ = false;
}

}  // namespace velmo::desktop
