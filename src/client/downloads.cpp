#include "client/downloads.hpp"

#include <filesystem>

#include "base/translate.hpp"
#include "base/utf8.hpp"
#include "presenting/notifications.hpp"
#include "url/url.hpp"

namespace velmo {
namespace {

constexpr std::string_view DOWNLOAD_COMPLETE = N_("Download complete");
// A button of the download's notification: opens the file.
constexpr std::string_view OPEN_FILE = N_("Open");
constexpr std::string_view SHOW_IN_FOLDER = N_("Show in Folder");
constexpr std::string_view UNNAMED_DOWNLOAD = "download";
constexpr std::size_t LONGEST_NAME = 255;  // bytes, what common file systems allow

bool from_server(App& app, std::string_view address) {
    auto server = shown_server(app.state.servers);
    return server && on_server(*server, address, BlobAddresses::of_their_creator);
}

// What the user saves from the right-click menu is a web or blob: address of the page's,
// never a file of this computer's.
bool savable_by_user(std::string_view address) {
    auto parsed = url::parse(address);
    return parsed && (is_web_scheme(parsed.value().scheme()) || parsed.value().scheme() == "blob");
}

bool may_start(App& app, const DownloadRequest& request) {
    if (window_of_view(request.window_label) != MAIN_WINDOW) return false;
    if (request.chosen_by_user) return savable_by_user(request.url);
    return !request.from_subframe && from_server(app, request.url);
}

std::string_view last_part(std::string_view name) {
    const auto slash = name.find_last_of("/\\");
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// Cuts at a character boundary of the (already valid) UTF-8 text.
std::string shortened(std::string name) {
    std::size_t end = 0;
    while (end < name.size()) {
        const auto length = utf8_sequence_at(std::string_view(name).substr(end)).length;
        if (end + length > LONGEST_NAME) break;
        end += length;
    }
    name.resize(end);
    return name;
}

}  // namespace

DownloadAnswer download_policy(App& app, const DownloadRequest& request) {
    if (!may_start(app, request)) return DownloadAnswer{DownloadDecision::cancel, {}};
    return DownloadAnswer{DownloadDecision::ask_user, download_file_name(request.suggested_name)};
}

std::string download_file_name(std::string_view suggested) {
    std::string name = to_valid_utf8(last_part(suggested));
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) c = '_';
    }
    const auto first = name.find_first_not_of(". ");
    name.erase(0, first == std::string::npos ? name.size() : first);
    name = shortened(std::move(name));
    if (name.empty()) return std::string(UNNAMED_DOWNLOAD);
    return name;
}

void announce_download(App& app, std::string_view path) {
    const std::filesystem::path file{std::string(path)};
    auto notification = plain_notification(translate(DOWNLOAD_COMPLETE), file.filename().string());
    // The user chose the place of the file in the save dialog; opening it, or its folder, is
    // the usual next step.
    notification.buttons = {NotificationButton{translate(OPEN_FILE), FileAction::open, file},
                            NotificationButton{translate(SHOW_IN_FOLDER), FileAction::show_in_folder, file}};
    show_notification(app, std::move(notification));
}

}  // namespace velmo
