// The floor for the bridge round-trip benchmark: a bare window with one web view that
// loads the timing page and answers every call at once, so the page measures what the
// engine itself costs. Run by bridge_roundtrip.py, which serves the page and collects
// the figures; it ends this program when the page has reported.
//
//   bridge_floor script-message URL
//       The page posts to a script message handler with reply ("floor"), answered in the
//       UI process with the version text.
//   bridge_floor user-message EXTENSION_FOLDER URL
//       The client's own web-process extension installs the bridge object; its calls
//       arrive as user messages and are answered at once with a fixed reply, without the
//       grant check or the command table.

#include <cstdio>
#include <cstring>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "webkitgtk/bridge_protocol.hpp"
#include "desktop/gobject_ptr.hpp"

namespace {

using velmo::desktop::adopt;
using velmo::desktop::retain;

constexpr const char* HANDLER_NAME = "floor";
constexpr const char* VERSION = "0.3.6";
constexpr const char* VERSION_JSON = "\"0.3.6\"";

gboolean script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
    auto answer = adopt(jsc_value_new_string(jsc_value_get_context(value), VERSION));
    webkit_script_message_reply_return_value(reply, answer.get());
    return TRUE;
}

gboolean user_message(WebKitWebView*, WebKitUserMessage* message, gpointer) {
    if (g_strcmp0(webkit_user_message_get_name(message), velmo::webkitgtk::CALL_MESSAGE) != 0) return FALSE;
    webkit_user_message_send_reply(
        message, webkit_user_message_new(velmo::webkitgtk::REPLY_MESSAGE,
                                         g_variant_new(velmo::webkitgtk::REPLY_FORMAT, TRUE, VERSION_JSON)));
    return TRUE;
}

int usage() {
    std::fprintf(stderr, "usage: bridge_floor script-message URL\n"
                         "       bridge_floor user-message EXTENSION_FOLDER URL\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const bool scripted = argc == 3 && std::strcmp(argv[1], "script-message") == 0;
    const bool messaged = argc == 4 && std::strcmp(argv[1], "user-message") == 0;
    if (!scripted && !messaged) return usage();
    const char* url = argv[argc - 1];

    gtk_init(nullptr, nullptr);
    auto context = adopt(webkit_web_context_new());
    if (messaged) webkit_web_context_set_web_extensions_directory(context.get(), argv[2]);
    auto content = adopt(webkit_user_content_manager_new());
    if (scripted) {
        g_signal_connect(content.get(), "script-message-with-reply-received::floor", G_CALLBACK(script_message),
                         nullptr);
        if (!webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), HANDLER_NAME,
                                                                                    nullptr)) {
            std::fprintf(stderr, "bridge_floor: the message handler could not be registered\n");
            return 1;
        }
    }
    auto view = retain(GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(),
                                               "user-content-manager", content.get(), nullptr)));
    if (messaged) g_signal_connect(view.get(), "user-message-received", G_CALLBACK(user_message), nullptr);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1024, 768);
    gtk_container_add(GTK_CONTAINER(window), view.get());
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view.get()), url);
    gtk_main();
    return 0;
}
