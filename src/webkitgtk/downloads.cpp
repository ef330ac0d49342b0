/*
 * Follows each download of a web context from start to end and puts it to the application. A
 * DownloadJob is attached to the download when it starts and is the data of its three signal
 * handlers. When a destination is needed, ShellEvents either refuses, which cancels the download,
 * or lets a save dialog ask the user, whose response sets the destination or cancels. A finished
 * download is reported only if a place was picked and nothing failed. Downloads started by a frame
 * can be refused earlier, at the response policy decision.
 */
#include "webkitgtk/downloads.hpp"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include <gtk/gtk.h>

#include "base/translate.hpp"
#include "desktop/callback_guard.hpp"
#include "desktop/gobject_ptr.hpp"
#include "webkitgtk/window_menu.hpp"

namespace velmo::webkitgtk {
namespace {

constexpr const char* SAVE_TITLE = N_("Save File");
constexpr const char* SAVE_BUTTON = N_("_Save");
constexpr const char* CANCEL_BUTTON = N_("_Cancel");
constexpr const char* JOB_KEY = "velmo-download-job";
constexpr const char* CHOSEN_BY_USER_KEY = "velmo-chosen-by-user";
// Where no portal shows the dialog, the native dialog shows a GtkFileChooserDialog of its own
// in this process, kept as its file chooser delegate.
constexpr const char* IN_PROCESS_DIALOG_KEY = "gtk-file-chooser-delegate";

// One download from its start to its end; owned by the download object.
struct DownloadJob {
    ShellEvents* events = nullptr;
    // Not a counted reference: the download owns the job, so holding one here would keep both
    // alive for good.
    WebKitDownload* download = nullptr;  // the owner
    // The address the download was started with: the server may redirect it elsewhere.
    std::string url;
    desktop::GObjectPtr<GtkFileChooserNative> dialog;
    // Set only once the user has picked a file, so a refused or dismissed download is never
    // reported as finished.
    bool accepted = false;
    // Needed because the engine emits "finished" after "failed" too.
    bool failed = false;

    ~DownloadJob() {
        if (!dialog) return;
        // The response handler has this job as its data, so it must go before the job's memory
        // does.
        g_signal_handlers_disconnect_by_data(dialog.get(), this);
        gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog.get()));
    }
};

std::string text_or_empty(const char* text) { return text != nullptr ? text : ""; }

GtkWindow* window_of(WebKitWebView* view) {
    if (view == nullptr) return nullptr;
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    // For a widget outside any window, the toplevel is just its topmost ancestor, hence the type
    // check.
    return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

// Windows carry their label as their role.
std::string label_of(GtkWindow* window) {
    return window != nullptr ? text_or_empty(gtk_window_get_role(window)) : "";
}

std::string download_folder() {
    // Null when the desktop has no download folder configured; the dialog then opens in the home
    // folder.
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return folder != nullptr ? folder : g_get_home_dir();
}

void on_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* job = static_cast<DownloadJob*>(data);
    // Cancel, closing the dialog and any other response leave file null, and so does an accept
    // without a file; all of them cancel the download.
    g_autoptr(GFile) file = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog)) : nullptr;
    if (file == nullptr) {
        webkit_download_cancel(job->download);
        return;
    }
    g_autofree char* uri = g_file_get_uri(file);
    job->accepted = true;
    // The dialog has asked before replacing a file.
    webkit_download_set_allow_overwrite(job->download, TRUE);
    // Lets the waiting download go on. The destination is a URI, which on_finished turns back into
    // a path.
    webkit_download_set_destination(job->download, uri);
}

void ask_for_destination(DownloadJob* job, GtkWindow* parent, const std::string& file_name) {
    job->dialog = desktop::adopt(gtk_file_chooser_native_new(translate(SAVE_TITLE).c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE,
                                                    translate(SAVE_BUTTON).c_str(), translate(CANCEL_BUTTON).c_str()));
    auto* chooser = GTK_FILE_CHOOSER(job->dialog.get());
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_folder(chooser, download_folder().c_str());
    // The name comes from the application's answer, not straight from the engine's suggestion.
    gtk_file_chooser_set_current_name(chooser, file_name.c_str());
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(job->dialog.get()), TRUE);
    g_signal_connect(job->dialog.get(), "response", G_CALLBACK(on_dialog_response), job);
    // The dialog has the focus while it is up; a portal's dialog is another program's.
    auto* in_process = g_object_get_data(G_OBJECT(job->dialog.get()), IN_PROCESS_DIALOG_KEY);
    if (in_process != nullptr && GTK_IS_WINDOW(in_process)) pass_quit_shortcut(GTK_WINDOW(in_process));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(job->dialog.get()));
}

// Answered later, from the dialog: the engine writes nothing until a destination is set.
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer data) {
    auto* job = static_cast<DownloadJob*>(data);
    WebKitWebView* view = webkit_download_get_web_view(download);
    GtkWindow* window = window_of(view);
    // The fourth field is false here and true in refuse_frame_download; the last one tells whether
    // mark_chosen_by_user was called on this download.
    const DownloadRequest asked{label_of(window), job->url, text_or_empty(suggested_name), false,
                                g_object_get_data(G_OBJECT(download), CHOSEN_BY_USER_KEY) != nullptr};
    const auto answer = desktop::guard_callback([&] { return job->events->download(asked); }, DownloadAnswer{});
    // Any decision other than ask_user counts as a refusal.
    if (answer.decision != DownloadDecision::ask_user) {
        webkit_download_cancel(download);
        return TRUE;
    }
    ask_for_destination(job, window, answer.file_name);
    // TRUE says the decision is being taken care of, though the destination is set only in
    // on_dialog_response.
    return TRUE;
}

void on_failed(WebKitDownload*, GError*, gpointer data) { static_cast<DownloadJob*>(data)->failed = true; }

void on_finished(WebKitDownload* download, gpointer data) {
    auto* job = static_cast<DownloadJob*>(data);
    if (job->failed || !job->accepted) return;
    const char* destination = webkit_download_get_destination(download);
    if (destination == nullptr) return;
    // Null when the destination is not a local file URI; nothing is reported then.
    g_autofree char* path = g_filename_from_uri(destination, nullptr, nullptr);
    if (path != nullptr) desktop::guard_callback([&] { job->events->download_finished(path); });
}

// Runs when the download object drops its data; the unique_ptr deletes the job as it leaves scope,
// which also closes a dialog still open.
void free_job(gpointer data) { std::unique_ptr<DownloadJob> job(static_cast<DownloadJob*>(data)); }

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto owned = std::make_unique<DownloadJob>();
    owned->events = static_cast<ShellEvents*>(data);
    owned->download = download;
    owned->url = text_or_empty(webkit_uri_request_get_uri(webkit_download_get_request(download)));
    DownloadJob* job = owned.get();
    // Ownership passes to the download here. The job pointer taken above stays valid for the
    // handlers, which belong to the same object.
    g_object_set_data_full(G_OBJECT(download), JOB_KEY, owned.release(), free_job);
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), job);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), job);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), job);
}

bool is_attachment(WebKitURIResponse* response) {
    // Null for a response that did not come over HTTP, which then does not count as an attachment.
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* value = headers != nullptr ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
    if (value == nullptr) return false;
    std::string type(value);
    // "Attachment ; filename=a.pdf" is cut to "Attachment ", then stripped and lowered to
    // "attachment", which matches. Without a semicolon, find gives npos and the whole value is
    // kept.
    type = type.substr(0, type.find(';'));
    // Taking unsigned char matters: isspace and tolower are undefined for the negative values a
    // plain char may hold.
    std::erase_if(type, [](unsigned char c) { return std::isspace(c) != 0; });
    std::ranges::transform(type, type.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return type == "attachment";
}

}  // namespace

void watch_downloads(WebKitWebContext* context, ShellEvents& events) {
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &events);
}

void mark_chosen_by_user(WebKitDownload* download) {
    // Only the pointer being non-null counts; there is nothing to free.
    g_object_set_data(G_OBJECT(download), CHOSEN_BY_USER_KEY, GINT_TO_POINTER(1));
}

gboolean refuse_frame_download(WebKitResponsePolicyDecision* decision, const char* window_label,
                               ShellEvents& events) {
    // The page's own main response is left to the normal handling.
    if (webkit_response_policy_decision_is_main_frame_main_resource(decision)) return FALSE;
    // A frame's response turns into a download when it is an attachment or of a type the
    // engine cannot show: either way the frame, not the user, started it.
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
    // A response the frame can simply display is no download, so the application is not asked.
    if (!is_attachment(response) && webkit_response_policy_decision_is_mime_type_supported(decision)) return FALSE;
    WebKitURIRequest* request = webkit_response_policy_decision_get_request(decision);
    const DownloadRequest asked{text_or_empty(window_label), text_or_empty(webkit_uri_request_get_uri(request)), "",
                                true, false};
    const auto answer = desktop::guard_callback([&] { return events.download(asked); }, DownloadAnswer{});
    // FALSE leaves the response to the engine. If it becomes a download in a watched context,
    // on_decide_destination asks the application again, this time with the suggested file name.
    if (answer.decision == DownloadDecision::ask_user) return FALSE;
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return TRUE;
}

}  // namespace velmo::webkitgtk
