// The web-process end of the bridge: installs the bridge object in every frame and
// forwards its calls to the UI process with the calling frame's address as the engine
// knows it.

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <gio/gio.h>
#include <webkit2/webkit-web-extension.h>

#include <nlohmann/json.hpp>

#include "desktop/gobject_ptr.hpp"
#include "shell/page_call_limits.hpp"
#include "webkitgtk/bridge_protocol.hpp"

extern "C" GResource* velmo_webext_get_resource(void);
extern "C" void velmo_webext_register_resource(void);

namespace velmo::webkitgtk {
namespace {

constexpr const char* SCRIPT_PATH = "/chat/velmo/webext/bridge.js";
constexpr const char* SCRIPT_URI = "velmo-bridge:///bridge.js";
// Rejection texts, as JSON strings, for calls that never reach the UI process.
constexpr const char* FRAME_GONE_REPLY = "\"The calling page has gone\"";
constexpr const char* MALFORMED_REPLY = "\"Malformed bridge call\"";
constexpr const char* UNDELIVERED_REPLY = "\"The call could not be delivered\"";
constexpr const char* BRIDGE_NAME = "__velmo";
constexpr const char* OPAQUE_ORIGIN = "null";
constexpr const char* ORIGIN_SCRIPT = "self.origin";

WebKitWebExtension* the_extension = nullptr;

struct VariantUnref {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
struct BytesUnref {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

// One bridge object: the frame it was installed in, and that frame's document then.
struct Installation {
    Installation(WebKitFrame* frame, guint64 page, std::string url)
        : page_id(page), frame_id(webkit_frame_get_id(frame)), installed_url(std::move(url)) {
        g_weak_ref_init(&frame_ref, frame);
    }
    ~Installation() { g_weak_ref_clear(&frame_ref); }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    GWeakRef frame_ref;
    guint64 page_id;
    guint64 frame_id;
    std::string installed_url;
};

// The bridge object last installed in each frame. When the engine keeps a frame's window
// object for its next document (an early-touched frame loading a document of the same
// origin), that object stays the frame's bridge and moves on to the new document.
std::map<guint64, Installation*>& latest_installations() {
    static std::map<guint64, Installation*> latest;
    return latest;
}

// A world of the extension's own, which page scripts cannot reach or alter: what its
// global reports is the engine's own view of the document.
WebKitScriptWorld* origin_world() {
    static WebKitScriptWorld* const world = webkit_script_world_new();
    return world;
}

// The calling document's security origin as the engine computed it: "null" for a
// sandboxed document, whatever its address.
std::string document_origin(WebKitFrame* frame) {
    auto context = desktop::adopt(webkit_frame_get_js_context_for_script_world(frame, origin_world()));
    if (!context) return OPAQUE_ORIGIN;
    auto value = desktop::adopt(jsc_context_evaluate(context.get(), ORIGIN_SCRIPT, -1));
    if (jsc_context_get_exception(context.get()) != nullptr) {
        jsc_context_clear_exception(context.get());
        return OPAQUE_ORIGIN;
    }
    if (!value || !jsc_value_is_string(value.get())) return OPAQUE_ORIGIN;
    g_autofree char* text = jsc_value_to_string(value.get());
    return text != nullptr && g_utf8_validate(text, -1, nullptr) ? text : OPAQUE_ORIGIN;
}

void settle(JSCValue* settler, bool ok, const char* json) {
    auto result = desktop::adopt(jsc_value_function_call(settler, G_TYPE_BOOLEAN, ok, G_TYPE_STRING, json, G_TYPE_NONE));
    JSCContext* context = jsc_value_get_context(settler);
    if (jsc_context_get_exception(context) != nullptr) jsc_context_clear_exception(context);
}

// The calls with large arguments each page has sent and not had answered, by page.
std::map<guint64, unsigned>& large_calls_in_flight() {
    static std::map<guint64, unsigned> in_flight;
    return in_flight;
}

// A call on its way: the page's function that settles its promise, and whether it counts
// among its page's large calls.
struct PendingCall {
    desktop::GObjectPtr<JSCValue> settler;
    guint64 page_id = 0;
    bool large = false;

    ~PendingCall() {
        if (!large) return;
        auto& in_flight = large_calls_in_flight();
        if (auto found = in_flight.find(page_id); found != in_flight.end() && --found->second == 0) in_flight.erase(found);
    }
};

// The rejection text, as a JSON string, with the command's name in place of "{}".
std::string refusal(std::string_view pattern, const char* name) {
    std::string text(pattern);
    text.replace(text.find("{}"), 2, name);
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void reply_arrived(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<PendingCall> pending(static_cast<PendingCall*>(data));
    JSCValue* settler = pending->settler.get();
    GError* raw_error = nullptr;
    auto reply = desktop::adopt(webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &raw_error));
    std::unique_ptr<GError, ErrorFree> error(raw_error);
    GVariant* parameters = reply ? webkit_user_message_get_parameters(reply.get()) : nullptr;
    if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(REPLY_FORMAT))) {
        settle(settler, false, UNDELIVERED_REPLY);
        return;
    }
    gboolean ok = FALSE;
    const char* json = nullptr;
    g_variant_get(parameters, "(b&s)", &ok, &json);
    settle(settler, ok, json);
}

bool valid_text(const char* text) { return text != nullptr && g_utf8_validate(text, -1, nullptr); }

// The native sender behind the bridge object; the page supplies only kind, name and
// arguments.
void send_call(const char* kind, const char* name, const char* args, JSCValue* settler, gpointer data) {
    auto& installation = *static_cast<Installation*>(data);
    if (settler == nullptr || !jsc_value_is_function(settler)) return;
    if (!valid_text(kind) || !valid_text(name) || !valid_text(args)) {
        settle(settler, false, MALFORMED_REPLY);
        return;
    }
    auto frame = desktop::adopt(static_cast<WebKitFrame*>(g_weak_ref_get(&installation.frame_ref)));
    WebKitWebPage* page = webkit_web_extension_get_page(the_extension, installation.page_id);
    if (!frame || page == nullptr) {
        settle(settler, false, FRAME_GONE_REPLY);
        return;
    }
    // What the UI process would refuse is refused here, before it is copied there.
    const std::size_t size = std::strlen(args);
    if (size > PICTURE_ARGUMENTS_BYTES) {
        settle(settler, false, refusal(ARGUMENTS_TOO_LARGE_TEXT, name).c_str());
        return;
    }
    auto pending = std::make_unique<PendingCall>();
    pending->settler = desktop::retain(settler);
    pending->page_id = installation.page_id;
    if (size > SMALL_ARGUMENTS_BYTES) {
        auto& in_flight = large_calls_in_flight()[installation.page_id];
        if (in_flight >= MAX_LARGE_CALLS_PER_VIEW) {
            settle(settler, false, refusal(TOO_MANY_CALLS_TEXT, name).c_str());
            return;
        }
        ++in_flight;
        pending->large = true;
    }
    const char* frame_url = webkit_frame_get_uri(frame.get());
    std::string current = valid_text(frame_url) ? frame_url : "";
    std::string installed = valid_text(installation.installed_url.c_str()) ? installation.installed_url : "";
    const std::string origin = document_origin(frame.get());
    GVariant* parameters =
        g_variant_new(CALL_FORMAT, kind, name, args, current.c_str(), installed.c_str(), origin.c_str());
    WebKitUserMessage* message = webkit_user_message_new(CALL_MESSAGE, parameters);
    webkit_web_page_send_message_to_view(page, message, nullptr, reply_arrived, pending.release());
}

void free_installation(gpointer data) {
    std::unique_ptr<Installation> owned(static_cast<Installation*>(data));
    auto& latest = latest_installations();
    auto found = latest.find(owned->frame_id);
    if (found != latest.end() && found->second == owned.get()) latest.erase(found);
}

std::unique_ptr<GBytes, BytesUnref> bridge_script() {
    return std::unique_ptr<GBytes, BytesUnref>(
        g_resource_lookup_data(velmo_webext_get_resource(), SCRIPT_PATH, G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
}

void install_bridge(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame) {
    static const auto script = bridge_script();
    if (!script) return;
    auto context = desktop::adopt(webkit_frame_get_js_context_for_script_world(frame, world));
    const char* url = webkit_frame_get_uri(frame);
    auto global = desktop::adopt(jsc_context_get_global_object(context.get()));
    if (global && jsc_value_object_has_property(global.get(), BRIDGE_NAME)) {
        // The window object was kept for this document: its bridge now acts for it.
        auto found = latest_installations().find(webkit_frame_get_id(frame));
        if (found != latest_installations().end()) found->second->installed_url = url ? url : "";
        return;
    }
    gsize length = 0;
    const auto* code = static_cast<const char*>(g_bytes_get_data(script.get(), &length));
    auto factory = desktop::adopt(jsc_context_evaluate_with_source_uri(context.get(), code, static_cast<gssize>(length),
                                                                 SCRIPT_URI, 1));
    auto installation = std::make_unique<Installation>(frame, webkit_web_page_get_id(page), url ? url : "");
    latest_installations()[installation->frame_id] = installation.get();
    auto sender = desktop::adopt(jsc_value_new_function(context.get(), nullptr, G_CALLBACK(send_call), installation.release(),
                                               free_installation, G_TYPE_NONE, 4, G_TYPE_STRING, G_TYPE_STRING,
                                               G_TYPE_STRING, JSC_TYPE_VALUE));
    if (factory && jsc_value_is_function(factory.get())) {
        auto done = desktop::adopt(jsc_value_function_call(factory.get(), JSC_TYPE_VALUE, sender.get(), G_TYPE_NONE));
    }
    if (JSCException* exception = jsc_context_get_exception(context.get())) {
        g_warning("bridge script failed: %s", jsc_exception_get_message(exception));
        jsc_context_clear_exception(context.get());
    }
}

void window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    install_bridge(world, page, frame);
}

}  // namespace
}  // namespace velmo::webkitgtk

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    velmo::webkitgtk::the_extension = extension;
    velmo_webext_register_resource();
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(velmo::webkitgtk::window_object_cleared), nullptr);
}
