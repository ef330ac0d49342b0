#pragma once

// What the shell reports to the application. Every method is called on the event-loop
// thread unless its comment says otherwise.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "shell/context_menu.hpp"
#include "shell/downloads.hpp"
#include "shell/shell.hpp"
#include "shell/window_geometry.hpp"

namespace velmo {

enum class NavigationDecision { allow, refuse };
enum class ZoomRequest { in, out, reset };
// Why a window's page could not be loaded, in the terms the user can act on: not_tls is an
// https request that met a server speaking something else (plain http, mostly);
// restricted_port an address on a port the engine never connects to.
enum class LoadFailure { name_not_resolved, refused, timed_out, tls, not_tls, restricted_port, network, other };
// Why the engine did not trust a server's certificate.
enum class CertificateProblem { unknown_authority, wrong_name, not_yet_valid, expired, revoked, insecure, other };

// A server certificate the engine did not trust, as plain texts. Every text is the
// certificate's own, chosen by whoever made it.
struct UntrustedCertificate {
    std::string subject;      // the names it was issued to, as a distinguished name
    std::string issuer;       // the authority that issued it, as a distinguished name
    std::string valid_from;   // "2026-12-17 21:35 UTC"
    std::string valid_until;
    std::string sha256;       // of the certificate's DER bytes, in lower-case hexadecimal
    std::vector<CertificateProblem> problems;

    friend bool operator==(const UntrustedCertificate&, const UntrustedCertificate&) = default;
};

// How links of the application's scheme reached this copy: on its own command line, on a
// second start's (handed over with that start's whole argument list), or as the desktop's
// request to open them.
enum class LinkRoad { first_start, second_start, open_request };

// Why the process a view's page ran in ended: it crashed or was killed, the engine ended it
// for using too much memory, or the client asked for it (WindowAction::end_page_process).
enum class PageProcessEnd { crashed, out_of_memory, ended_by_client };

// How far the load of a window's top document has come: asked for, answered by the server
// (the new document is in place), done.
enum class PageLoad { started, committed, finished };

// A navigation the window's page or the user asks for.
struct NavigationRequest {
    std::string url;
    // A new window asked for (window.open, a link with a target): never opened as one.
    bool new_window = false;
    // The user started it (a click, a key, a script running for one), as the engine knows.
    bool user_gesture = false;
    // The client itself asked for it (it loaded or reloaded the address), not a page.
    bool by_client = false;
    // The view it happens in (ViewOptions::label; the window's label for its first view).
    std::string view;
};

// What a page may ask of the engine: the web's notifications; capture devices (a request
// for several names each, other_capture one the engine cannot tell); the list of devices;
// locking the pointer; the user's location; reading the clipboard; protected media keys;
// its cookies where they would be third-party; installing plug-ins; anything else.
enum class PermissionKind {
    notifications,
    camera,
    microphone,
    screen,
    other_capture,
    device_info,
    pointer_lock,
    location,
    clipboard_read,
    media_keys,
    storage_access,
    plugins,
    other,
};
// The user is asked only about capture devices; the engine denies any other request so answered.
enum class PermissionAnswer { allow, deny, ask_user };

// A page's request for a permission. The origin that counts is page_url's: the address of
// the view's document, or only an origin where the engine names no more.
struct PermissionRequest {
    std::vector<PermissionKind> kinds;
    std::string page_url;
    // The view asking (ViewOptions::label; the window's label for its first view).
    std::string view;
};

struct PermissionDecision {
    PermissionAnswer answer = PermissionAnswer::ask_user;
    // The origin the prompt names when the user is asked.
    std::string origin;

    friend bool operator==(const PermissionDecision&, const PermissionDecision&) = default;
};

// One message of a page's bridge object, as the web process sent it. The addresses and
// the origin are taken from the engine, never from the page: the calling frame's document
// now, the document the bridge object was installed in, and the calling document's
// security origin ("null" when opaque). view_url is the window's top document as the UI
// process itself knows it, whatever the web process claims.
struct PageMessage {
    std::string window_label;
    std::string kind;
    std::string name;
    std::string args_json;
    std::string frame_url;
    std::string installed_url;
    std::string frame_origin;
    std::string view_url;
};

// The answer to a page: whether the promise resolves, and its value or rejection text.
struct Reply {
    bool ok = true;
    nlohmann::ordered_json value;
};

// Answers a page's call; callable once, from any thread.
using ReplyTo = std::function<void(Reply)>;

class ShellEvents {
public:
    virtual ~ShellEvents() = default;

    // Once, when the event loop is ready and before any window exists; a failure is fatal.
    virtual Result<void> setup(const StartFacts& facts) = 0;
    // A window asks to close; true cancels the close (the application handled it).
    virtual bool close_requested(std::string_view label) = 0;
    // The user activates the running application again (a start from the launcher, a
    // click on the tray icon).
    virtual void reopen() = 0;
    // Once, as the run ends: the geometry of the windows to remember for the next run.
    virtual void exiting(const WindowGeometries& geometries) = 0;

    // Hooks of windows created with policy_hooks and of their views. A view is named by its
    // label (ViewOptions::label), a window's first view by the window's.
    virtual NavigationDecision navigation(const NavigationRequest& request) = 0;
    virtual void page_load(std::string_view view, PageLoad stage, std::string_view url) = 0;
    // The view's top document could not be loaded; the page_load that finishes the load
    // follows. A navigation that was refused or interrupted by another is no failure.
    // True when the application shows a page of its own about it (the engine then shows none).
    // A certificate comes with failures of its trust.
    virtual bool page_load_failed(std::string_view view, std::string_view url, LoadFailure failure,
                                  const std::optional<UntrustedCertificate>& certificate) = 0;
    // A page of such a view asks for a permission; answered at once.
    virtual PermissionDecision permission(const PermissionRequest& request) = 0;
    // The user zooms a window created with a zoom level; returns the level to show.
    virtual double zoom(std::string_view label, ZoomRequest request, double current) = 0;

    // An item was chosen: of the tray's menu or a window's own, a button or key of the strip
    // of servers, or a notification's click (Notification::click_item).
    virtual void item_chosen(std::string_view id) = 0;

    // Arguments that may hold links, and the road they came by; after set-up only.
    virtual void links(std::vector<std::string> arguments, LinkRoad road) = 0;

    // A message of a page's bridge object; the answer may come later, from any thread.
    virtual void page_message(const PageMessage& message, ReplyTo reply) = 0;

    // A download is about to write a file; nothing is written before the answer.
    virtual DownloadAnswer download(const DownloadRequest& request) = 0;
    // A download the user accepted has been written completely to path.
    virtual void download_finished(std::string_view path) = 0;
    // The items of the menu a right click opens in a window created with policy_hooks.
    virtual ContextMenuItems context_menu(const ContextMenuTarget& target) = 0;

    // The network is available again, or the computer has woken from sleep: what failed to
    // connect may connect now. After set-up only.
    virtual void network_back() = 0;

    // The process that ran the view's page has ended; the view shows its last frame until it
    // loads a page again. A view is named as in page_load.
    virtual void view_process_ended(std::string_view view, PageProcessEnd reason) = 0;
    // The engine found the process of the view's page no longer answering, or answering again.
    virtual void view_responsive(std::string_view view, bool responsive) = 0;
};

}  // namespace velmo
