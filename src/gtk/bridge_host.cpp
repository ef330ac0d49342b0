/*
 * Carries calls from pages in a WebKit view to the application and sends the replies back.
 * attach_bridge gives each view a host object holding its label, the event receiver and the window
 * control; the signal handlers get that object as their data. A call message is unpacked, passed
 * to the receiver together with the view's own address, and answered as JSON. Pointer presses are
 * recorded on the way, since a window drag needs one to start from.
 */
#include "gtk/bridge_host.hpp"

#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

#include "gtk/bridge_protocol.hpp"
#include "gtk/bridge_window.hpp"
#include "gtk/gobject_ptr.hpp"

namespace velmo::gtk {
namespace {

constexpr const char* HOST_KEY = "velmo-bridge-host";
constexpr std::string_view BRIDGE_FAILED_TEXT = "The call failed";

// What one view's bridge needs; owned by the view.
struct BridgeHost {
    // Keeps only a reference to shell_events, which must therefore outlive the view.
    BridgeHost(GtkWindow* window, std::string window_label, ShellEvents& shell_events)
        : label(std::move(window_label)), events(shell_events), window(window) {}

    std::string label;
    ShellEvents& events;
    GtkWindowControl window;
};

std::filesystem::path executable_folder() {
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : executable.parent_path();
}

// "webext" next to the executable in the build tree, else the installed folder.
std::filesystem::path extension_folder() {
    auto beside = executable_folder() / "webext";
    std::error_code error;
    // The error_code overload does not throw; a failed check counts as "not there" and falls
    // through to the choices below.
    if (std::filesystem::exists(beside / EXTENSION_FILE, error)) return beside;
#ifdef VELMO_WEBEXT_INSTALL_DIR
    return VELMO_WEBEXT_INSTALL_DIR;
#else
    return beside;
#endif
}

Reply answer(BridgeHost& host, WebKitWebView* view, GVariant* parameters) {
    // The top document as this process knows it, whatever the web process reports.
    const char* view_uri = webkit_web_view_get_uri(view);
    std::string view_url = view_uri != nullptr ? view_uri : "";
    // The type is checked first because g_variant_get requires a value that matches its format
    // string.
    if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(CALL_FORMAT))) {
        // A message without its fields: the application answers it as a malformed call.
        return host.events.page_message(PageMessage{.window_label = host.label, .view_url = view_url}, host.window);
    }
    const char* kind = nullptr;
    const char* name = nullptr;
    const char* args = nullptr;
    const char* frame_url = nullptr;
    const char* installed_url = nullptr;
    const char* frame_origin = nullptr;
    // "&s" borrows: the pointers lead into parameters, are not freed here and are valid only as
    // long as it lives.
    g_variant_get(parameters, "(&s&s&s&s&s&s)", &kind, &name, &args, &frame_url, &installed_url, &frame_origin);
    return host.events.page_message(
        PageMessage{host.label, kind, name, args, frame_url, installed_url, frame_origin, std::move(view_url)},
        host.window);
}

std::string encode(const Reply& reply) {
    // Compact output. With the replace handler, invalid UTF-8 becomes U+FFFD where dump would
    // otherwise throw.
    return reply.value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

gboolean user_message_received(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
    // FALSE leaves messages with another name to other handlers; TRUE at the end marks this one as
    // handled.
    if (g_strcmp0(webkit_user_message_get_name(message), CALL_MESSAGE) != 0) return FALSE;
    Reply reply{false, std::string(BRIDGE_FAILED_TEXT)};
    std::string json;
    try {
        reply = answer(*static_cast<BridgeHost*>(data), view, webkit_user_message_get_parameters(message));
        json = encode(reply);
    } catch (const std::exception&) {
        // Covers a failure in the application as well as in encode: the page then gets ok = false
        // and the fixed text, and the exception does not unwind into GLib's C code.
        reply = Reply{false, std::string(BRIDGE_FAILED_TEXT)};
        json = encode(reply);
    }
    // The new variant and the new message start with floating references, which the calls they are
    // passed to take over, so nothing is unreferenced here.
    webkit_user_message_send_reply(message,
                                   webkit_user_message_new(REPLY_MESSAGE, g_variant_new(REPLY_FORMAT, reply.ok, json.c_str())));
    return TRUE;
}

// Remembers the press that a page's drag region may turn into a window move.
gboolean button_pressed(GtkWidget*, GdkEventButton* event, gpointer data) {
    // GDK reports a double click with an extra GDK_2BUTTON_PRESS event; only plain presses are
    // stored. Root coordinates are kept because the move drag expects them.
    if (event->type == GDK_BUTTON_PRESS) {
        static_cast<BridgeHost*>(data)->window.remember_press(
            PointerPress{event->button, static_cast<int>(event->x_root), static_cast<int>(event->y_root), event->time});
    }
    // Lets the event go on, so the page still receives the click.
    return FALSE;
}

void free_host(gpointer data) { std::unique_ptr<BridgeHost> owned(static_cast<BridgeHost*>(data)); }

}  // namespace

void prepare_web_context(WebKitWebContext* context) {
    // WebKit applies the directory only if it is set before anything is loaded in this context.
    webkit_web_context_set_web_extensions_directory(context, extension_folder().c_str());
}

void attach_bridge(WebKitWebView* view, GtkWindow* window, std::string label, ShellEvents& events) {
    auto host = std::make_unique<BridgeHost>(window, std::move(label), events);
    BridgeHost* raw = host.get();
    // From here the view owns the host and frees it through free_host; raw serves the handlers
    // below for as long as the view keeps it.
    g_object_set_data_full(G_OBJECT(view), HOST_KEY, host.release(), free_host);
    g_signal_connect(view, "user-message-received", G_CALLBACK(user_message_received), raw);
    g_signal_connect(view, "button-press-event", G_CALLBACK(button_pressed), raw);
}

}  // namespace velmo::gtk
