/*
 * Asks the user about a capture request in a modal dialog and passes the answer to the engine.
 * ask_for_media words the question from the origin and the device list, shows the dialog and
 * returns at once; the answer comes later, in on_response. The signal connection holds a reference
 * to the request in between, and release_request drops it when the connection goes.
 */
#include "webkitgtk/media_prompt.hpp"

#include "base/translate.hpp"
#include "webkitgtk/window_menu.hpp"

namespace velmo::webkitgtk {
namespace {

// N_ only marks a string for translation; translate looks it up where it is used.
constexpr const char* PROMPT_TITLE = N_("Allow access?");
// The asking page's origin, then the devices it asks for.
constexpr const char* PROMPT_TEXT = N_("%s wants to use your %s.");
constexpr const char* ALLOW_LABEL = N_("_Allow");
constexpr const char* DENY_LABEL = N_("_Deny");
constexpr const char* UNKNOWN_PAGE = N_("This page");
// Between the last two devices of a list, and between the others.
constexpr const char* LAST_SEPARATOR = N_(" and ");
constexpr const char* SEPARATOR = N_(", ");

constexpr const char* OTHER_DEVICE = N_("capture device");

const char* device_name(PermissionKind kind) {
    switch (kind) {
        case PermissionKind::microphone: return N_("microphone");
        case PermissionKind::camera: return N_("camera");
        case PermissionKind::screen: return N_("screen");
        default: break;
    }
    return OTHER_DEVICE;
}

// Closing the dialog or pressing Escape also arrives here, with another response code, so whatever
// is not Allow denies.
void on_response(GtkDialog* dialog, gint response, gpointer data) {
    auto* request = WEBKIT_PERMISSION_REQUEST(data);
    if (response == GTK_RESPONSE_ACCEPT) {
        webkit_permission_request_allow(request);
    } else {
        webkit_permission_request_deny(request);
    }
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

void release_request(gpointer data, GClosure*) { g_object_unref(data); }

}  // namespace

// Three kinds, microphone, camera and screen, give "microphone, camera and screen": at i = 1 the
// comma is added, at i = 2 the last separator. An empty list still names a capture device.
std::string describe_devices(const std::vector<PermissionKind>& kinds) {
    std::string text;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (i > 0) text += translate((i + 1 == kinds.size()) ? LAST_SEPARATOR : SEPARATOR);
        text += translate(device_name(kinds[i]));
    }
    return text.empty() ? translate(OTHER_DEVICE) : text;
}

void ask_for_media(GtkWindow* parent, WebKitPermissionRequest* request, std::string_view asking_origin,
                   const std::vector<PermissionKind>& kinds) {
    const std::string origin = asking_origin.empty() ? translate(UNKNOWN_PAGE) : std::string(asking_origin);
    const std::string devices = describe_devices(kinds);
    // The translated text is a printf format, so a translation must keep both %s, origin first.
    // The origin is an argument, so a percent sign in it stays literal.
    GtkWidget* dialog = gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, translate(PROMPT_TEXT).c_str(),
                                               origin.c_str(), devices.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), translate(PROMPT_TITLE).c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), translate(DENY_LABEL).c_str(), GTK_RESPONSE_REJECT,
                           translate(ALLOW_LABEL).c_str(), GTK_RESPONSE_ACCEPT,
                           nullptr);
    // Enter pressed without reading denies.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
    // The dialog holds the request until it is answered; dropping it unanswered denies it.
    g_signal_connect_data(dialog, "response", G_CALLBACK(on_response), g_object_ref(request), release_request,
                          GConnectFlags{});
    // The prompt has the focus while it is up.
    pass_quit_shortcut(GTK_WINDOW(dialog));
    gtk_widget_show(dialog);
}

}  // namespace velmo::webkitgtk
