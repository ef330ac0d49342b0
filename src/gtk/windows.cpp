/*
 * Keeps one entry per label and turns requests by label into GTK calls on its window. create()
 * builds the window and its view, connects the signal handlers with the entry's address, and then
 * loads the page or lets first_pages_ hold it. Later calls find the entry again through find().
 * Destroying a window by whatever route leads to on_destroy, which removes the entry, so an Entry
 * pointer must not be used after a destroy.
 */
#include "gtk/windows.hpp"

#include "gtk/bridge_host.hpp"
#include "gtk/callback_guard.hpp"
#include "gtk/context_menu.hpp"
#include "gtk/display_traits.hpp"
#include "gtk/engine_settings.hpp"
#include "gtk/page_hooks.hpp"
#include "gtk/window_background.hpp"
#include "gtk/zoom_keys.hpp"

namespace velmo::gtk {
namespace {

constexpr const char* NO_WINDOW = "no such window";
constexpr const char* WINDOW_EXISTS = "a window with this label exists already";
// Set by the end-to-end tests, which run without cameras or microphones: the engine's
// stand-in devices let a page ask for them. The permission policy is the same either way.
constexpr const char* MOCK_CAPTURE_VARIABLE = "VELMO_MOCK_CAPTURE_DEVICES";

bool mock_capture_devices() {
    const char* value = g_getenv(MOCK_CAPTURE_VARIABLE);
    // Just the exact value "1" switches them on; "true" or an empty value does not.
    return value != nullptr && std::string_view(value) == "1";
}

// A held page's server name is looked up while the load waits.
void look_up_host(WebKitWebContext* context, const std::string& url) {
    g_autoptr(GUri) uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    const char* host = uri != nullptr ? g_uri_get_host(uri) : nullptr;
    // An address that does not parse, or has no host, such as about:blank, leaves nothing to look
    // up.
    if (host != nullptr && *host != '\0') webkit_web_context_prefetch_dns(context, host);
}

}  // namespace

// The signal handlers receive a pointer to this as their data, so it must stay at one address
// while they are connected. The map holds it through a unique_ptr for that reason.
struct Windows::Entry {
    Windows* owner;
    std::string label;
    bool maximizable;
    bool focused;
    GObjectPtr<GtkWindow> window;
    WebKitWebView* view;  // owned by the window
};

Windows::Windows(WebKitWebContext* context, WindowStateStore& geometry) : context_(context), geometry_(geometry) {}

// The windows have to go while the members still exist, because on_destroy uses geometry_,
// first_pages_ and entries_.
Windows::~Windows() { close_all(); }

Windows::Entry* Windows::find(std::string_view label) const {
    // The map compares with std::less<>, so a string_view is looked up without building a string.
    const auto it = entries_.find(label);
    return it == entries_.end() ? nullptr : it->second.get();
}

Result<void> Windows::create(const WindowOptions& request) {
    // Both checks come before any widget is made, so a refusal leaves nothing to undo.
    if (events_ == nullptr) return fail("the event loop is not running");
    if (find(request.label) != nullptr) return fail(WINDOW_EXISTS);

    // The new view has a floating reference, which gtk_container_add takes over below; from then
    // on the window owns it.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, nullptr));
    configure_view(webkit_web_view_get_settings(view));
    if (mock_capture_devices()) {
        webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(view), TRUE);
    }
    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    auto entry = std::make_unique<Entry>(Entry{this, request.label, request.maximizable, request.focused, retain(window), view});

    gtk_window_set_title(window, request.title.c_str());
    // The role names the window to the session manager and to the end-to-end tests.
    gtk_window_set_role(window, request.label.c_str());
    gtk_window_set_default_size(window, request.size.width, request.size.height);
    if (request.min_size) {
        GdkGeometry hints{};
        hints.min_width = request.min_size->width;
        hints.min_height = request.min_size->height;
        gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_resizable(window, request.resizable ? TRUE : FALSE);
    // A window that cannot be resized takes its size from its content.
    if (!request.resizable) gtk_widget_set_size_request(GTK_WIDGET(view), request.size.width, request.size.height);
    gtk_window_set_decorated(window, request.decorated ? TRUE : FALSE);
    // The dialog hint is a request to the window manager; on_realize also takes the maximize
    // function away once there is a GDK window to set it on.
    if (!request.maximizable) gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    if (request.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_focus_on_map(window, request.focused ? TRUE : FALSE);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    if (!request.background.empty()) paint_background(window, view, request.background);

    if (!request.titlebar_marker.empty()) add_titlebar_marker(view, request.titlebar_marker);
    refuse_new_windows(view, request.policy_hooks ? events_ : nullptr);
    connect_context_menu(view, request.policy_hooks ? events_ : nullptr);
    if (request.policy_hooks) connect_page_hooks(view, window, *events_);
    attach_bridge(view, window, request.label, *events_);
    if (request.zoom) connect_zoom(view, window, request.label, *request.zoom, *events_);
    menu_.add_shortcuts(window, GTK_WIDGET(view), request.window_menu);

    // Moving the unique_ptr into the map leaves the Entry where it is, so this pointer stays good
    // for the handlers.
    Entry* raw = entry.get();
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), raw);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), raw);
    g_signal_connect(window, "realize", G_CALLBACK(on_realize), raw);
    // The entry must be in the map before the page is started below: load() and appear() look it
    // up by label and do nothing when it is missing.
    entries_.emplace(request.label, std::move(entry));
    geometry_.track(request.label, window);

    // Showing a window does not show its children, so the view is made visible here, also for a
    // window that stays hidden for now.
    gtk_widget_show(GTK_WIDGET(view));
    // A window meant to be seen loads at once and appears now, or later with its page. A hidden
    // one may have its load held, and then just the host name is looked up ahead; if it is not
    // held, it loads while hidden.
    if (request.visible) {
        webkit_web_view_load_uri(view, request.url.c_str());
        first_pages_.watch_shown(request.label, view, request.appears_with_page);
        if (!request.appears_with_page) appear(request.label);
    } else if (first_pages_.hold_load(request.label, request.url)) {
        look_up_host(context_, request.url);
    } else {
        webkit_web_view_load_uri(view, request.url.c_str());
    }
    return {};
}

void Windows::load(std::string_view label, const std::string& url) {
    if (Entry* entry = find(label)) webkit_web_view_load_uri(entry->view, url.c_str());
}

void Windows::appear(std::string_view label) {
    Entry* entry = find(label);
    // Does nothing for a window that is gone or already visible, so a late call cannot bring it
    // forward again.
    if (entry == nullptr || gtk_widget_get_visible(GTK_WIDGET(entry->window.get()))) return;
    gtk_widget_show(GTK_WIDGET(entry->window.get()));
    if (entry->focused) gtk_window_present(entry->window.get());
}

bool Windows::has(std::string_view label) const { return find(label) != nullptr; }

Result<void> Windows::show(std::string_view label) {
    Entry* entry = find(label);
    if (entry == nullptr) return fail(NO_WINDOW);
    GtkWindow* window = entry->window.get();
    // This comes before the visibility check, so a held page starts loading even if the window is
    // already on screen.
    if (auto held = first_pages_.release(label)) load(label, *held);
    if (gtk_widget_get_visible(GTK_WIDGET(window))) return {};
    // A window is shown only to bring it forward: it maps with focus-on-map on and the
    // request's time, so a window manager that guards against focus stealing gives it the
    // focus instead of leaving it behind the window in use.
    gtk_window_set_focus_on_map(window, TRUE);
    // Creates the GDK window without mapping it, so that it exists when present_time() is called.
    // on_realize runs during this call.
    gtk_widget_realize(GTK_WIDGET(window));
    gtk_window_present_with_time(window, present_time(window));
    return {};
}

Result<void> Windows::hide(std::string_view label) {
    Entry* entry = find(label);
    if (entry == nullptr) return fail(NO_WINDOW);
    // The entry and the page stay, so has() is still true and show() can bring the window back.
    gtk_widget_hide(GTK_WIDGET(entry->window.get()));
    return {};
}

Result<void> Windows::unminimize(std::string_view label) {
    Entry* entry = find(label);
    if (entry == nullptr) return fail(NO_WINDOW);
    gtk_window_deiconify(entry->window.get());
    return {};
}

Result<void> Windows::focus(std::string_view label) {
    Entry* entry = find(label);
    if (entry == nullptr) return fail(NO_WINDOW);
    // A window brought forward takes the focus, also when this maps it.
    gtk_window_set_focus_on_map(entry->window.get(), TRUE);
    gtk_window_present_with_time(entry->window.get(), present_time(entry->window.get()));
    return {};
}

// Destroying emits no delete-event, so close_requested() is not asked.
Result<void> Windows::close(std::string_view label) {
    Entry* entry = find(label);
    if (entry == nullptr) return fail(NO_WINDOW);
    gtk_widget_destroy(GTK_WIDGET(entry->window.get()));  // the destroy handler forgets it
    return {};
}

Result<void> Windows::navigate(std::string_view label, std::string_view url) {
    Entry* entry = find(label);
    if (entry == nullptr) return fail(NO_WINDOW);
    first_pages_.release(label);  // the new address replaces a held one
    webkit_web_view_load_uri(entry->view, std::string(url).c_str());
    return {};
}

std::optional<std::string> Windows::url(std::string_view label) const {
    Entry* entry = find(label);
    if (entry == nullptr) return std::nullopt;
    // A held address has not reached the view yet, so the view could not report it.
    if (auto held = first_pages_.held_url(label)) return held;
    const char* uri = webkit_web_view_get_uri(entry->view);
    if (uri == nullptr) return std::nullopt;
    return std::string(uri);
}

Result<void> Windows::apply_geometry(std::string_view label) {
    Entry* entry = find(label);
    if (entry == nullptr) return fail(NO_WINDOW);
    geometry_.apply(label, entry->window.get());
    return {};
}

void Windows::close_all() {
    while (!entries_.empty()) {
        const auto first = entries_.begin();
        // A copy, because on_destroy erases the map node and its key with it. For the same reason
        // each round starts again from begin().
        const std::string label = first->first;
        gtk_widget_destroy(GTK_WIDGET(first->second->window.get()));
        entries_.erase(label);  // in case the destroy handler did not run
    }
}

gboolean Windows::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* entry = static_cast<Entry*>(data);
    // TRUE keeps the window open; FALSE lets GTK destroy it, which leads to on_destroy.
    return guard_callback([&] { return entry->owner->events_->close_requested(entry->label) ? TRUE : FALSE; }, TRUE);
}

void Windows::on_destroy(GtkWidget* widget, gpointer data) {
    auto* entry = static_cast<Entry*>(data);
    Windows* owner = entry->owner;
    // GTK may emit destroy more than once, and the handlers hold the address of an entry that is
    // freed below, so they are disconnected first.
    g_signal_handlers_disconnect_by_data(widget, entry);
    // Copied because the erase below frees entry->label while the key is still in use.
    const std::string label = entry->label;
    owner->geometry_.untrack(label);
    owner->first_pages_.forget(label);
    // Frees the entry and drops our reference; GTK finishes the destruction.
    owner->entries_.erase(label);
}

void Windows::on_realize(GtkWidget* widget, gpointer data) {
    auto* entry = static_cast<Entry*>(data);
    if (entry->maximizable) return;
    // With the flag, GDK_FUNC_ALL means every function except the ones named.
    gdk_window_set_functions(gtk_widget_get_window(widget),
                             static_cast<GdkWMFunction>(GDK_FUNC_ALL | GDK_FUNC_MAXIMIZE));
}

}  // namespace velmo::gtk
