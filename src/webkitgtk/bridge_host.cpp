#include "webkitgtk/bridge_host.hpp"

#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include "base/file_io.hpp"
#include "webkitgtk/bridge_protocol.hpp"
#include "desktop/gobject_ptr.hpp"

namespace velmo::webkitgtk {
namespace {

constexpr const char* HOST_KEY = "velmo-bridge-host";
constexpr std::string_view BRIDGE_FAILED_TEXT = "The call failed";

// What one view's bridge needs; owned by the view.
struct BridgeHost {
    std::string label;
    ShellEvents& events;
    // The top document as this process saw it commit. While a new top-level load is
    // provisional nobody is sure which document calls, so no call is granted.
    std::string committed_url;
    bool provisional = false;
};

// "webext" next to the executable in the build tree, else the installed folder.
std::filesystem::path extension_folder() {
    auto beside = program_folder() / "webext";
    std::error_code error;
    if (std::filesystem::exists(beside / EXTENSION_FILE, error)) return beside;
#ifdef VELMO_WEBEXT_INSTALL_DIR
    return VELMO_WEBEXT_INSTALL_DIR;
#else
    return beside;
#endif
}

std::string encode(const Reply& reply) {
    return reply.value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// A call waiting for its answer. The message is taken out by the first answer, so a second
// one sends nothing; it is sent and let go on the event-loop thread.
struct PendingCall {
    std::mutex mutex;
    desktop::GObjectPtr<WebKitUserMessage> message;
};

struct ReadyReply {
    desktop::GObjectPtr<WebKitUserMessage> message;
    Reply reply;
};

gboolean send_reply(gpointer data) {
    auto* ready = static_cast<ReadyReply*>(data);
    const std::string json = encode(ready->reply);
    webkit_user_message_send_reply(ready->message.get(),
                                   webkit_user_message_new(REPLY_MESSAGE, g_variant_new(REPLY_FORMAT, ready->reply.ok,
                                                                                        json.c_str())));
    return G_SOURCE_REMOVE;
}

void free_ready(gpointer data) { std::unique_ptr<ReadyReply> owned(static_cast<ReadyReply*>(data)); }

// Callable from any thread; answers at once when called on the event-loop thread.
ReplyTo reply_to(WebKitUserMessage* message) {
    auto pending = std::make_shared<PendingCall>();
    pending->message = desktop::retain(message);
    return [pending](Reply reply) {
        desktop::GObjectPtr<WebKitUserMessage> taken;
        {
            std::lock_guard lock(pending->mutex);
            taken = std::move(pending->message);
        }
        if (!taken) return;
        auto ready = std::make_unique<ReadyReply>(ReadyReply{std::move(taken), std::move(reply)});
        g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, send_reply, ready.release(), free_ready);
    };
}

PageMessage message_of(const BridgeHost& host, GVariant* parameters) {
    // The top document as this process knows it, whatever the web process reports; none
    // while a load is on its way, which no grant covers.
    std::string view_url = host.provisional ? std::string() : host.committed_url;
    // A message without its fields: the application answers it as a malformed call.
    if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(CALL_FORMAT))) {
        return PageMessage{.window_label = host.label, .view_url = std::move(view_url)};
    }
    const char* kind = nullptr;
    const char* name = nullptr;
    const char* args = nullptr;
    const char* frame_url = nullptr;
    const char* installed_url = nullptr;
    const char* frame_origin = nullptr;
    g_variant_get(parameters, "(&s&s&s&s&s&s)", &kind, &name, &args, &frame_url, &installed_url, &frame_origin);
    return PageMessage{host.label, kind, name, args, frame_url, installed_url, frame_origin, std::move(view_url)};
}

gboolean user_message_received(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
    if (g_strcmp0(webkit_user_message_get_name(message), CALL_MESSAGE) != 0) return FALSE;
    const auto& host = *static_cast<BridgeHost*>(data);
    ReplyTo reply = reply_to(message);
    try {
        host.events.page_message(message_of(host, webkit_user_message_get_parameters(message)), reply);
    } catch (const std::exception&) {
        reply(Reply{false, std::string(BRIDGE_FAILED_TEXT)});
    }
    return TRUE;
}

void top_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto& host = *static_cast<BridgeHost*>(data);
    switch (event) {
        case WEBKIT_LOAD_STARTED: host.provisional = true; break;
        case WEBKIT_LOAD_COMMITTED: {
            const char* uri = webkit_web_view_get_uri(view);
            host.committed_url = uri != nullptr ? uri : "";
            host.provisional = false;
            break;
        }
        // A load that failed before committing leaves the document that was there.
        case WEBKIT_LOAD_FINISHED: host.provisional = false; break;
        case WEBKIT_LOAD_REDIRECTED: break;
    }
}

void free_host(gpointer data) { std::unique_ptr<BridgeHost> owned(static_cast<BridgeHost*>(data)); }

}  // namespace

void prepare_web_context(WebKitWebContext* context) {
    webkit_web_context_set_web_extensions_directory(context, extension_folder().c_str());
}

void attach_bridge(WebKitWebView* view, std::string label, ShellEvents& events) {
    auto host = std::make_unique<BridgeHost>(BridgeHost{std::move(label), events});
    BridgeHost* raw = host.get();
    g_object_set_data_full(G_OBJECT(view), HOST_KEY, host.release(), free_host);
    g_signal_connect(view, "user-message-received", G_CALLBACK(user_message_received), raw);
    g_signal_connect(view, "load-changed", G_CALLBACK(top_load_changed), raw);
}

}  // namespace velmo::webkitgtk
