/*
 * Creates the application's windows and their web views, and carries out by label what is asked of
 * them. An Entry in entries_ stands for a window and its first view, a View in views_ for a
 * further view in the same window; find knows only the former, find_view both. create needs
 * events_ to be set, and gives GTK raw Entry pointers as signal data. on_destroy is where these
 * are disconnected and the window's records dropped, whichever way the window is destroyed. The
 * stack with its strip and the overlay with its notice bar are put around the content only when
 * first needed.
 */
#include "webkitgtk/windows.hpp"

#include <filesystem>

#include "desktop/callback_guard.hpp"
#include "shell/local_pages.hpp"
#include "webkitgtk/benchmark_title.hpp"
#include "webkitgtk/bridge_host.hpp"
#include "webkitgtk/context_menu.hpp"
#include "webkitgtk/display_traits.hpp"
#include "webkitgtk/engine_settings.hpp"
#include "webkitgtk/notice_bar.hpp"
#include "webkitgtk/page_hooks.hpp"
#include "webkitgtk/page_process_watch.hpp"
#include "webkitgtk/reload_keys.hpp"
#include "webkitgtk/server_strip.hpp"
#include "webkitgtk/shown_view.hpp"
#include "webkitgtk/site_data.hpp"
#include "webkitgtk/spelling.hpp"
#include "webkitgtk/window_background.hpp"
#include "webkitgtk/zoom_keys.hpp"

namespace velmo::webkitgtk {
namespace {

constexpr const char* NO_WINDOW = "no such window";
constexpr const char* WINDOW_EXISTS = "a window with this label exists already";
constexpr const char* VIEW_EXISTS = "a view with this label exists already";
constexpr const char* NO_VIEWS = "the window takes no views of its own";
// What the window's first view shows once its server is removed, until another takes it.
constexpr const char* EMPTY_PAGE = "about:blank";
// Set by the end-to-end tests, which run without cameras or microphones: the engine's
// stand-in devices let a page ask for them. The permission policy is the same either way.
constexpr const char* MOCK_CAPTURE_VARIABLE = "VELMO_MOCK_CAPTURE_DEVICES";

// Only the exact value 1 switches the devices on; unset, empty or any other text leaves them off.
bool mock_capture_devices() {
    const char* value = g_getenv(MOCK_CAPTURE_VARIABLE);
    return value != nullptr && std::string_view(value) == "1";
}


}  // namespace

// Where and with which button the pointer was last pressed in the page, for a move drag.
struct PointerPress {
    guint button = 0;
    int root_x = 0;
    int root_y = 0;
    // The event's own timestamp, which the move drag passes on to the window manager.
    guint32 time = 0;
};

// Lives behind a unique_ptr in entries_, so its address stays the same while signal handlers and
// views point at it. create fills the leading members by position, so their order matters there.
struct Windows::Entry {
    Windows* owner;
    std::string label;
    bool maximizable;
    bool focused;
    // A reference of our own: the window object outlasts gtk_widget_destroy until the entry is
    // erased.
    desktop::GObjectPtr<GtkWindow> window;
    WebKitWebView* view;  // owned by the window
    std::optional<PointerPress> last_press;
    std::string titlebar_marker{};
    // Set from the request; add_view and set_server_strip refuse a window without it.
    bool policy_hooks = false;
    // With views of its own: the stack that shows one of them, and the strip beside it.
    GtkWidget* stack = nullptr;  // owned by the window
    std::unique_ptr<ServerStrip> strip{};
    // The first view shows nothing, waiting to be taken by add_view.
    bool first_view_spare = false;
    // Made with the first notice: the overlay over the window's content, and its bar.
    GtkWidget* overlay = nullptr;  // owned by the window
    std::unique_ptr<NoticeBar> bar{};
    // The notices of the window's views, by view label.
    std::map<std::string, ViewNotice, std::less<>> notices{};
};

// Points back at the Entry of its window, so it must be erased before that Entry is; on_destroy
// keeps this order.
struct Windows::View {
    Entry* owner;
    WebKitWebView* view;  // owned by the owner's stack
};

Windows::Windows(WebKitWebContext* context, WindowStateStore& geometry) : context_(context), geometry_(geometry) {}

Windows::~Windows() {
    // The pending idle holds a plain pointer to this object and must not fire after it is gone. A
    // zero id means none is pending.
    if (icons_source_ != 0) g_source_remove(icons_source_);
    close_all();
}

Windows::Entry* Windows::find(std::string_view label) const {
    const auto it = entries_.find(label);
    return it == entries_.end() ? nullptr : it->second.get();
}

// Builds the view and window, connects the helpers, registers the entry, and only then loads the
// page and shows the window. A failure is returned before any widget is made.
Result<void> Windows::create(const WindowOptions& request) {
    if (events_ == nullptr) return fail("the event loop is not running");
    if (find(request.label) != nullptr) return fail(WINDOW_EXISTS);

    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, nullptr));
    configure_view(webkit_web_view_get_settings(view));
    if (mock_capture_devices()) {
        webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(view), TRUE);
    }
    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    // retain adds our reference beside the one GTK keeps for its toplevels.
    auto entry = std::make_unique<Entry>(Entry{this, request.label, request.maximizable, request.focused, desktop::retain(window), view});

    gtk_window_set_title(window, request.title.c_str());
    // The role names the window to the session manager and to the end-to-end tests.
    gtk_window_set_role(window, request.label.c_str());
    gtk_window_set_default_size(window, request.size.width, request.size.height);
    // The hint sets a minimum only; without min_size GTK's own minimum applies.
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
    // The hint is one half of keeping the window from being maximized; on_realize takes the
    // function away once there is a GdkWindow.
    if (!request.maximizable) gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    if (request.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    // Holds for the first appearance; show and bring_forward turn it on whatever the request said.
    gtk_window_set_focus_on_map(window, request.focused ? TRUE : FALSE);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    if (!request.background.empty()) paint_background(window, view, request.background);

    if (!request.titlebar_marker.empty()) add_titlebar_marker(view, request.titlebar_marker);
    refuse_new_windows(view, request.label, request.policy_hooks ? events_ : nullptr);
    connect_context_menu(view, request.policy_hooks ? events_ : nullptr);
    if (request.policy_hooks) {
        if (web_notifications_ != nullptr) web_notifications_->watch(view, request.label, *events_);
        connect_page_hooks(view, window, request.label, *events_);
        watch_page_process(view, request.label, *events_);
        add_reload_keys(window, view);
        follow_page_title_for_benchmarks(window, view);
        enable_spell_checking_at_first_key(view);
    }
    attach_bridge(view, request.label, *events_);
    if (request.zoom) connect_zoom(view, window, request.label, *request.zoom, *events_);
    menu_.add_shortcuts(window, GTK_WIDGET(view), request.window_menu);

    // The plain pointer stays good after the move into entries_, as only the ownership moves and
    // not the Entry.
    Entry* raw = entry.get();
    raw->titlebar_marker = request.titlebar_marker;
    raw->policy_hooks = request.policy_hooks;
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), raw);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), raw);
    g_signal_connect(window, "realize", G_CALLBACK(on_realize), raw);
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), raw);
    // Registered before the load and before appear, which finds the window by its label and would
    // otherwise do nothing.
    entries_.emplace(request.label, std::move(entry));
    geometry_.track(request.label, window);

    // Shows only the view inside its window; the window itself stays hidden until appear or show.
    gtk_widget_show(GTK_WIDGET(view));
    load_by_client(view, request.url);
    // With appears_with_page the showing is left to first_pages_. A window not requested as
    // visible is loaded all the same and stays hidden until an action shows it.
    if (request.visible && request.appears_with_page) {
        first_pages_.watch(request.label, view);
    } else if (request.visible) {
        appear(request.label);
    }
    return {};
}

// Does nothing when the window has closed meanwhile or is already visible, so a late or repeated
// call does no harm. An unfocused window is shown without being presented.
void Windows::appear(std::string_view label) {
    Entry* entry = find(label);
    if (entry == nullptr || gtk_widget_get_visible(GTK_WIDGET(entry->window.get()))) return;
    gtk_widget_show(GTK_WIDGET(entry->window.get()));
    if (entry->focused) gtk_window_present(entry->window.get());
}

Result<void> Windows::act(std::string_view label, WindowAction action) {
    // The label may name a window or one of its further views. Window actions then go to the
    // window that holds the view, while stop_loading, show_view and end_page_process go to the
    // view itself.
    const auto [entry, view] = find_view(label);
    if (entry == nullptr) return fail(NO_WINDOW);
    GtkWindow* window = entry->window.get();
    switch (action) {
        case WindowAction::show: show(*entry); break;
        case WindowAction::hide: gtk_widget_hide(GTK_WIDGET(window)); break;
        case WindowAction::unminimize: gtk_window_deiconify(window); break;
        case WindowAction::focus: bring_forward(window); break;
        // The destroy handler forgets the window.
        case WindowAction::close: gtk_widget_destroy(GTK_WIDGET(window)); break;
        // Unlike close above, this goes through on_delete, where the close can still be refused.
        case WindowAction::ask_to_close: ask_to_close(window); break;
        case WindowAction::minimize: gtk_window_iconify(window); break;
        case WindowAction::toggle_maximize:
            if (gtk_window_is_maximized(window)) {
                gtk_window_unmaximize(window);
            } else {
                gtk_window_maximize(window);
            }
            break;
        case WindowAction::start_dragging: start_dragging(*entry); break;
        case WindowAction::apply_geometry: geometry_.apply(label, window); break;
        case WindowAction::stop_loading: webkit_web_view_stop_loading(view); break;
        case WindowAction::show_view: show_view(*entry, view); break;
        case WindowAction::end_page_process: webkit_web_view_terminate_web_process(view); break;
    }
    return {};
}

void Windows::show(Entry& entry) {
    GtkWindow* window = entry.window.get();
    // A visible window is left as it is, even behind others; raising it is the work of
    // bring_forward.
    if (gtk_widget_get_visible(GTK_WIDGET(window))) return;
    // A window is shown only to bring it forward: it maps with focus-on-map on and the
    // request's time, so a window manager that guards against focus stealing gives it the
    // focus instead of leaving it behind the window in use.
    gtk_window_set_focus_on_map(window, TRUE);
    // Realizing creates the GdkWindow without mapping it, so it exists when present_time is given
    // the window.
    gtk_widget_realize(GTK_WIDGET(window));
    gtk_window_present_with_time(window, present_time(window));
}

void Windows::bring_forward(GtkWindow* window) {
    // A window brought forward takes the focus, also when this maps it.
    gtk_window_set_focus_on_map(window, TRUE);
    gtk_window_present_with_time(window, present_time(window));
}

// The page asks for the drag after the press event has passed, so the press kept by
// on_button_press supplies the button, position and time. With no press yet there is nothing to
// drag with.
void Windows::start_dragging(const Entry& entry) {
    if (!entry.last_press) return;
    const PointerPress& press = *entry.last_press;
    gtk_window_begin_move_drag(entry.window.get(), static_cast<gint>(press.button), press.root_x, press.root_y,
                               press.time);
}

namespace {

gboolean close_later(gpointer data) {
    // The weak reference gives a strong one, or null if the window was destroyed before the idle
    // ran; adopt releases it at the end.
    auto window = desktop::adopt(static_cast<GtkWindow*>(g_weak_ref_get(static_cast<GWeakRef*>(data))));
    if (window) gtk_window_close(window.get());
    return G_SOURCE_REMOVE;
}

// Called when the idle source goes, whether or not it ran. The clear must precede the free,
// because GObject keeps the address of the weak reference.
void free_weak_ref(gpointer data) {
    auto* ref = static_cast<GWeakRef*>(data);
    g_weak_ref_clear(ref);
    g_free(ref);
}

}  // namespace

// The close request may destroy the asking page's view: it waits until the event is done.
void Windows::ask_to_close(GtkWindow* window) {
    // On the heap because a GWeakRef must stay at one address while in use, and this call returns
    // before the idle runs.
    auto* ref = g_new0(GWeakRef, 1);
    g_weak_ref_init(ref, window);
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, close_later, ref, free_weak_ref);
}

// Takes window labels only; an unknown one, or that of a further view, gives false.
bool Windows::is_maximized(std::string_view label) const {
    Entry* entry = find(label);
    return entry != nullptr && gtk_window_is_maximized(entry->window.get());
}

// Remembers the press that a page's drag region may turn into a window move.
gboolean Windows::on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    // Double and triple clicks arrive as extra events of other types and do not replace the stored
    // press. FALSE below passes the event on to the page.
    if (event->type == GDK_BUTTON_PRESS) {
        static_cast<Entry*>(data)->last_press =
            PointerPress{event->button, static_cast<int>(event->x_root), static_cast<int>(event->y_root), event->time};
    }
    return FALSE;
}

Result<void> Windows::navigate(std::string_view label, std::string_view url) {
    Entry* entry = find(label);
    if (entry == nullptr) {
        const auto [owner, view] = find_view(label);
        if (owner == nullptr) return fail(NO_WINDOW);
        // A server in a view of its own is on its way to the strip: its page's icon is kept
        // from its first load, which comes before the strip has a button for it.
        if (!is_local_page(url)) keep_page_icons_soon();
        load_by_client(view, std::string(url));
        return {};
    }
    // Loading a page takes the spare view into use, so a later add_view under the window's label
    // fails with VIEW_EXISTS.
    entry->first_view_spare = false;
    load_by_client(entry->view, std::string(url));
    return {};
}

// Empty both for an unknown label and for a view that has no address yet.
std::optional<std::string> Windows::url(std::string_view label) const {
    const auto [entry, view] = find_view(label);
    if (entry == nullptr) return std::nullopt;
    const char* uri = webkit_web_view_get_uri(view);
    if (uri == nullptr) return std::nullopt;
    return std::string(uri);
}

void Windows::close_all() {
    // Starts again from begin each time, since on_destroy erases the entry, and with it the
    // iterator, during the call. The label is copied for the same reason.
    while (!entries_.empty()) {
        const auto first = entries_.begin();
        const std::string label = first->first;
        gtk_widget_destroy(GTK_WIDGET(first->second->window.get()));
        entries_.erase(label);  // in case the destroy handler did not run
    }
}

gboolean Windows::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* entry = static_cast<Entry*>(data);
    // TRUE keeps the window open; FALSE lets GTK go on to destroy it, which leads to on_destroy.
    // The answer is the one close_requested gives.
    return desktop::guard_callback([&] { return entry->owner->events_->close_requested(entry->label) ? TRUE : FALSE; }, TRUE);
}

// Undoes what create and track set up, in an order that matters: handlers first, then the views
// that point at the entry, then the geometry and first-page records, and the entry last.
void Windows::on_destroy(GtkWidget* widget, gpointer data) {
    auto* entry = static_cast<Entry*>(data);
    Windows* owner = entry->owner;
    // The handlers carry the entry as their data and must not run once it is freed below.
    g_signal_handlers_disconnect_by_data(widget, entry);
    g_signal_handlers_disconnect_by_data(entry->view, entry);
    // A copy, because the erase at the end frees the entry that holds the original.
    const std::string label = entry->label;
    // The window's other views went with it.
    for (auto it = owner->views_.begin(); it != owner->views_.end();) {
        if (it->second->owner != entry) {
            ++it;
            continue;
        }
        it = owner->views_.erase(it);
    }
    // untrack still reads the window, so it comes while the entry holds its reference.
    owner->geometry_.untrack(label);
    owner->first_pages_.forget(label);
    // Frees the entry and drops our reference; GTK finishes the destruction.
    owner->entries_.erase(label);
}

// Window labels are tried first and yield the window's first view. Both pointers are null for an
// unknown label, so callers need to test only the entry.
std::pair<Windows::Entry*, WebKitWebView*> Windows::find_view(std::string_view label) const {
    if (Entry* entry = find(label)) return {entry, entry->view};
    const auto it = views_.find(label);
    if (it == views_.end()) return {nullptr, nullptr};
    return {it->second->owner, it->second->view};
}

// Replaces the first view in its container with a box holding the strip and a stack, and puts the
// view into that stack. It does so once per window; later calls return at the first line.
void Windows::make_room(Entry& entry) {
    if (entry.stack != nullptr) return;
    GtkWindow* window = entry.window.get();
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    entry.stack = gtk_stack_new();
    gtk_stack_set_transition_type(GTK_STACK(entry.stack), GTK_STACK_TRANSITION_TYPE_NONE);
    // The strip gets a lookup rather than view pointers, so a label is resolved when asked and
    // gives null once its view is removed.
    entry.strip =
        std::make_unique<ServerStrip>(window, *events_, [this](std::string_view label) { return find_view(label).second; });
    // The first view keeps its page and its process while it moves into the stack.
    auto view = desktop::retain(GTK_WIDGET(entry.view));
    // The window itself, or the overlay if a notice bar was added first; the box goes back into
    // the same container either way.
    GtkWidget* holder = gtk_widget_get_parent(view.get());
    // Removing drops the container's reference; the one retained above keeps the view alive until
    // the stack takes it.
    gtk_container_remove(GTK_CONTAINER(holder), view.get());
    gtk_stack_add_named(GTK_STACK(entry.stack), view.get(), entry.label.c_str());
    gtk_box_pack_start(GTK_BOX(box), entry.strip->widget(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), entry.stack, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(holder), box);
    gtk_widget_show(entry.stack);
    gtk_widget_show(box);
    // Connected once per window thanks to the early return, and disconnected in on_destroy along
    // with the other handlers that carry the entry.
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_strip_key), &entry);
}

// Sets up a further view much as create does the first. Reload keys, the benchmark title and the
// menu shortcuts are not repeated here, and zoom is left to add_view.
WebKitWebView* Windows::make_view(const std::string& label, Entry& owner, bool policy_hooks) {
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, nullptr));
    configure_view(webkit_web_view_get_settings(view));
    if (mock_capture_devices()) {
        webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(view), TRUE);
    }
    if (!owner.titlebar_marker.empty()) add_titlebar_marker(view, owner.titlebar_marker);
    refuse_new_windows(view, label, policy_hooks ? events_ : nullptr);
    connect_context_menu(view, policy_hooks ? events_ : nullptr);
    if (policy_hooks) {
        if (web_notifications_ != nullptr) web_notifications_->watch(view, label, *events_);
        connect_page_hooks(view, owner.window.get(), label, *events_);
        watch_page_process(view, label, *events_);
        enable_spell_checking_at_first_key(view);
    }
    attach_bridge(view, label, *events_);
    // The press goes to the owner's Entry, so a drag region works from whichever view the user
    // pressed in.
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), &owner);
    return view;
}

Result<void> Windows::add_view(const ViewOptions& request) {
    Entry* owner = find(request.window);
    if (owner == nullptr) return fail(NO_WINDOW);
    if (!owner->policy_hooks) return fail(NO_VIEWS);
    // The window's own label names its first view, which can be taken only after remove_view has
    // emptied it. It is reused as it stands, without a new view or a stack.
    if (request.label == owner->label) {
        if (!owner->first_view_spare) return fail(VIEW_EXISTS);
        owner->first_view_spare = false;
        load_by_client(owner->view, request.url);
        return {};
    }
    // Windows and views share one set of labels, as find_view would otherwise reach only the
    // window.
    if (find(request.label) != nullptr || views_.contains(request.label)) return fail(VIEW_EXISTS);
    if (!is_local_page(request.url)) keep_page_icons_soon();
    make_room(*owner);
    WebKitWebView* view = make_view(request.label, *owner, true);
    // The stack goes on showing its current child; the new view comes to the front only with the
    // show_view action.
    gtk_stack_add_named(GTK_STACK(owner->stack), GTK_WIDGET(view), request.label.c_str());
    // A stack switches only to a child that is itself visible.
    gtk_widget_show(GTK_WIDGET(view));
    if (request.zoom) connect_zoom(view, owner->window.get(), request.label, *request.zoom, *events_);
    // Registered before the load, so the label can already be found when the page's first events
    // arrive.
    views_.emplace(request.label, std::make_unique<View>(View{owner, view}));
    load_by_client(view, request.url);
    return {};
}

void Windows::show_view(Entry& entry, WebKitWebView* view) {
    // Without a stack the window has a single view, which is on show already.
    if (entry.stack == nullptr) return;
    gtk_stack_set_visible_child(GTK_STACK(entry.stack), GTK_WIDGET(view));
    gtk_widget_grab_focus(GTK_WIDGET(view));
    // The bar is shared by the window's views, so it must change along with the view.
    show_notice_of_shown_view(entry);
}

std::string Windows::shown_label(const Entry& entry) const {
    WebKitWebView* shown = shown_view_beside(entry.view);
    if (shown == entry.view) return entry.label;
    // views_ is keyed by label, so finding one by its widget takes a walk through it. A view not
    // found there falls back to the window's label.
    for (const auto& [label, view] : views_) {
        if (view->view == shown) return label;
    }
    return entry.label;
}

// Moves the window's content, a bare view or the box from make_room, into an overlay that can
// carry the bar on top. It is done once and stays for the life of the window.
void Windows::add_notice_bar(Entry& entry) {
    if (entry.bar) return;
    GtkWindow* window = entry.window.get();
    // Our own reference keeps the content alive between its removal from the window and its adding
    // to the overlay.
    auto content = desktop::retain(gtk_bin_get_child(GTK_BIN(window)));
    // The page keeps the keyboard: the move out of the window and back loses the focus.
    GtkWidget* focus = gtk_window_get_focus(window);
    entry.overlay = gtk_overlay_new();
    if (content) {
        gtk_container_remove(GTK_CONTAINER(window), content.get());
        gtk_container_add(GTK_CONTAINER(entry.overlay), content.get());
    }
    entry.bar = std::make_unique<NoticeBar>([this](std::string_view item) {
        if (events_ != nullptr) events_->item_chosen(item);
    });
    gtk_overlay_add_overlay(GTK_OVERLAY(entry.overlay), entry.bar->widget());
    gtk_container_add(GTK_CONTAINER(window), entry.overlay);
    gtk_widget_show(entry.overlay);
    if (focus != nullptr) gtk_widget_grab_focus(focus);
}

// Brings the bar in line with notices for the view now on show. With no notice it hides a bar that
// exists but does not create one, so windows that never have a notice keep their plain layout.
void Windows::show_notice_of_shown_view(Entry& entry) {
    const auto notice = entry.notices.find(shown_label(entry));
    if (notice == entry.notices.end()) {
        if (entry.bar) entry.bar->hide();
        return;
    }
    add_notice_bar(entry);
    entry.bar->show(notice->second);
}

Result<void> Windows::set_view_notice(std::string_view label, std::optional<ViewNotice> notice) {
    const auto [entry, view] = find_view(label);
    if (entry == nullptr) return fail(NO_WINDOW);
    if (notice) {
        // Kept even when the view is behind another: a notice for B while A is shown leaves the
        // bar as it was, and show_view brings it up when B comes forward.
        entry->notices.insert_or_assign(std::string(label), std::move(*notice));
    } else {
        const auto found = entry->notices.find(label);
        if (found != entry->notices.end()) entry->notices.erase(found);
    }
    show_notice_of_shown_view(*entry);
    return {};
}

Result<void> Windows::remove_view(std::string_view label, std::string_view forget_origin) {
    const auto [entry, view] = find_view(label);
    if (entry == nullptr) return fail(NO_WINDOW);
    // The notice goes first, while the view can still be matched to its label.
    if (const auto notice = entry->notices.find(label); notice != entry->notices.end()) {
        entry->notices.erase(notice);
        show_notice_of_shown_view(*entry);
    }
    // The first view belongs to the Entry and is never destroyed here; only further views are.
    if (view == entry->view) {
        // The window's own view stays, empty, for the next view to take.
        entry->first_view_spare = true;
        load_by_client(view, EMPTY_PAGE);
    } else {
        // Sure to be found: find_view returned a view other than the first, so it came from
        // views_.
        const auto it = views_.find(label);
        // Takes off the button-press handler, which carries the owner's Entry, before the widget
        // is destroyed.
        g_signal_handlers_disconnect_by_data(view, entry);
        gtk_widget_destroy(GTK_WIDGET(view));
        views_.erase(it);
    }
    // Comes last, when the view has been destroyed or sent to the empty page. An empty origin
    // keeps the site's data.
    if (!forget_origin.empty()) forget_site_data(context_, forget_origin);
    return {};
}

Result<void> Windows::set_server_strip(std::string_view window, std::vector<ServerButton> buttons) {
    Entry* entry = find(window);
    if (entry == nullptr) return fail(NO_WINDOW);
    // Clearing a strip that was never made needs no work, and must not rebuild the window's layout
    // for nothing.
    if (buttons.empty() && entry->strip == nullptr) return {};
    if (!entry->policy_hooks) return fail(NO_VIEWS);
    make_room(*entry);
    // Two servers listed, not one with the page for adding another.
    if (buttons.size() >= 2) keep_page_icons_soon();
    entry->strip->set_buttons(std::move(buttons));
    return {};
}

// Asks for the icon store once in the life of this object, since the flag is never reset. The
// low-priority idle lets more urgent event-loop work go first, and its id is kept for the
// destructor.
void Windows::keep_page_icons_soon() {
    if (keeping_icons_) return;
    keeping_icons_ = true;
    icons_source_ = g_idle_add_full(G_PRIORITY_LOW, keep_page_icons, this, nullptr);
}

gboolean Windows::keep_page_icons(gpointer data) {
    auto* self = static_cast<Windows*>(data);
    // The source ends with this call, so its id is cleared for the destructor not to remove it
    // again.
    self->icons_source_ = 0;
    WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(self->context_);
    const gchar* cache = webkit_website_data_manager_get_base_cache_directory(manager);
    // A profile kept in memory only keeps no icons on disk either.
    if (webkit_website_data_manager_is_ephemeral(manager) || cache == nullptr) return G_SOURCE_REMOVE;
    const auto folder = std::filesystem::path(cache) / "icons";
    webkit_web_context_set_favicon_database_directory(self->context_, folder.c_str());
    return G_SOURCE_REMOVE;
}

// The level is a factor: 1.0 is the page's normal size and 1.5 is half as large again.
Result<void> Windows::set_view_zoom(std::string_view label, double level) {
    const auto [entry, view] = find_view(label);
    if (entry == nullptr) return fail(NO_WINDOW);
    webkit_web_view_set_zoom_level(view, level);
    return {};
}

// TRUE means the strip used the key, and the page does not get it; FALSE lets GTK handle it as
// usual.
gboolean Windows::on_strip_key(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* entry = static_cast<Entry*>(data);
    return desktop::guard_callback([&] { return entry->strip && entry->strip->take_key(*event) ? TRUE : FALSE; }, FALSE);
}

// Waits for realize because the functions are set on the GdkWindow, which does not exist before.
void Windows::on_realize(GtkWidget* widget, gpointer data) {
    auto* entry = static_cast<Entry*>(data);
    if (entry->maximizable) return;
    // With the flag, GDK_FUNC_ALL means every function except the ones named.
    gdk_window_set_functions(gtk_widget_get_window(widget),
                             static_cast<GdkWMFunction>(GDK_FUNC_ALL | GDK_FUNC_MAXIMIZE));
}

}  // namespace velmo::webkitgtk
