#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/translate.hpp"
#include "state/app.hpp"

namespace velmo {

// Said on the connect page when the server tried did not load: its host, then the reason.
inline constexpr std::string_view NOT_CONNECTED_TEXT = N_("No connection to {}. {}");

struct CurrentServer {
    std::optional<std::string> url;  // server URL text
    bool dev = false;
    // A server is connected, so the connect page can lead back to it.
    bool back = false;
    // The desktop shows the tray icon, so the page can point to its menu.
    bool tray = false;
    // The page is for a server to add to those open.
    bool adding = false;
    // The server the way back leads to: the one shown.
    std::optional<std::string> back_to;
    // Why the server tried last did not load, when it did not; url is then what was typed.
    std::optional<std::string> error;
};

// The server the connect page starts from: the one the main window is connected to,
// otherwise the saved or default one.
// A page that adds a server starts empty.
CurrentServer current_server(App& app, std::string_view window_label = {});
// Connects the calling window to the server the user typed. The choice is listed and saved
// once the server's page has loaded (confirm_connection).
Result<void> connect(App& app, std::string_view window_label, std::string_view url);
// Gives up on the server that has not answered yet: the previous server is current again,
// and the calling window shows the connect page anew with the text typed.
Result<void> cancel_connect(App& app, std::string_view window_label);
// The page of the server being tried could not be loaded in the view: the attempt ends and
// the connect page comes back with the reason and the text typed. False when the failure
// is not the attempt's, and for a certificate that was not trusted, which the page about
// an unreachable server explains.
bool end_failed_attempt(App& app, std::string_view view, std::string_view address, LoadFailure failure,
                        bool certificate);
// A page of the main window has finished loading; when it is the first of a server chosen
// on the connect page, that server becomes the saved choice.
void confirm_connection(App& app, std::string_view url);
Result<void> change_server(App& app);

// Shows the connect page for a server to add, in a view of its own, while the servers
// open keep running.
Result<void> add_server_page(App& app);

// Brings the main window to the connect page. The current choice stays until another
// server connects; a server that has not answered yet is given up.
Result<void> reset_server_choice(App& app);
}  // namespace velmo
