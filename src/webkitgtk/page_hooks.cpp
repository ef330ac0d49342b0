/*
 * Connects a web view's signals to the application's ShellEvents and carries the answers back to
 * the engine. connect_page_hooks attaches the handlers for navigation, load progress, load
 * failures, certificate errors and permissions, each with a HookTarget that lives as long as its
 * connection. load_by_client leaves the address it loads on the view, and the policy handler takes
 * it from there to tell the client's own navigations from the page's. Where a handler needs an
 * answer, the call through guard_callback also names a fallback, such as refusing the navigation.
 */
#include "webkitgtk/page_hooks.hpp"

#include <vector>

#include <nlohmann/json.hpp>

#include "webkitgtk/blocked_load.hpp"
#include "desktop/callback_guard.hpp"
#include "webkitgtk/downloads.hpp"
#include "webkitgtk/extra_authorities.hpp"
#include "webkitgtk/load_failure.hpp"
#include "webkitgtk/load_time_limit.hpp"
#include "webkitgtk/media_prompt.hpp"
#include "desktop/untrusted_certificate.hpp"

namespace velmo::webkitgtk {
namespace {

// Runs before the page's own scripts; pages that replace their document element keep the mark.
constexpr std::string_view MARKER_TEMPLATE = R"js((function () {
  var marker = MARKER;
  function mark() {
    var root = document.documentElement;
    if (root && root.dataset && root.dataset.desktopTitlebar !== marker) {
      root.dataset.desktopTitlebar = marker;
    }
  }
  mark();
  new MutationObserver(mark).observe(document, { childList: true });
})();)js";

// The view has one slot under this key: a second load_by_client before the first is decided
// replaces the address.
constexpr const char* CLIENT_NAVIGATION_KEY = "velmo-client-navigation";

// Whether the navigation is the one the client asked for last (taking it), or a reload of
// the page the window shows.
bool asked_by_client(WebKitWebView* view, WebKitNavigationAction* action, const char* uri) {
    // Returns before the slot is read, so a reload leaves a waiting client address in place.
    if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_RELOAD) return true;
    const auto* asked = static_cast<const char*>(g_object_get_data(G_OBJECT(view), CLIENT_NAVIGATION_KEY));
    // The comparison is byte for byte. Another address leaves the slot filled, so a page's
    // navigation that comes in between does not use up the client's.
    if (asked == nullptr || uri == nullptr || g_strcmp0(asked, uri) != 0) return false;
    // Taken once: if the page later goes to the same address by itself, or the load redirects
    // elsewhere, that no longer counts as the client's. Clearing the slot frees the string asked
    // points to.
    g_object_set_data(G_OBJECT(view), CLIENT_NAVIGATION_KEY, nullptr);
    return true;
}

// events and window are borrowed, and events must outlive the connection. window is null in the
// targets refuse_new_windows makes, whose handler does not use it.
struct HookTarget {
    ShellEvents* events;
    GtkWindow* window;
    // The view the hooks report for (ViewOptions::label, or the window's for its first view).
    std::string view;
};

// The string belongs to the action's request; copy it to keep it longer than the action.
const char* action_uri(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    return request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    auto* target = static_cast<HookTarget*>(data);
    // A response decision is another type, so it has to leave before the cast to a navigation
    // decision. Here the helper's result says whether the decision was handled.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        return refuse_frame_download(WEBKIT_RESPONSE_POLICY_DECISION(decision), gtk_window_get_role(target->window),
                                     *target->events);
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = action_uri(action);
    const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    // The check for new_window comes first so that a new-window request cannot take the client's
    // stored address.
    const NavigationRequest request{uri != nullptr ? uri : "", new_window,
                                    webkit_navigation_action_is_user_gesture(action) != FALSE,
                                    !new_window && asked_by_client(view, action, uri), target->view};
    // The application is told of the address, but its answer is not used: the engine opens no
    // window in either case.
    if (new_window) {
        if (uri != nullptr) desktop::guard_callback([&] { target->events->navigation(request); });
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // A navigation without an address is refused without asking the application.
    const bool allowed =
        uri != nullptr &&
        desktop::guard_callback([&] { return target->events->navigation(request); }, NavigationDecision::refuse) ==
            NavigationDecision::allow;
    if (allowed) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

// Returning null tells the engine that no view was made for the new window. The target is null
// when refuse_new_windows was given no hooks; the request is then dropped unreported.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    auto* target = static_cast<HookTarget*>(data);
    const char* uri = action_uri(action);
    if (target == nullptr || uri == nullptr) return nullptr;
    const NavigationRequest request{uri, true, webkit_navigation_action_is_user_gesture(action) != FALSE, false,
                                    target->view};
    desktop::guard_callback([&] { target->events->navigation(request); });
    return nullptr;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent load_event, gpointer data) {
    auto* target = static_cast<HookTarget*>(data);
    PageLoad stage = PageLoad::started;
    switch (load_event) {
        case WEBKIT_LOAD_STARTED: stage = PageLoad::started; break;
        case WEBKIT_LOAD_COMMITTED: stage = PageLoad::committed; break;
        // The engine sends this after a failed load as well, so finished does not mean that the
        // page arrived.
        case WEBKIT_LOAD_FINISHED: stage = PageLoad::finished; break;
        // A redirect belongs to a load already reported as started, so it is not reported again.
        case WEBKIT_LOAD_REDIRECTED: return;
    }
    const char* uri = webkit_web_view_get_uri(view);
    desktop::guard_callback([&] { target->events->page_load(target->view, stage, uri != nullptr ? uri : ""); });
}

// The client's page about an unreachable server replaces the engine's error page.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer data) {
    auto* target = static_cast<HookTarget*>(data);
    const auto failure = load_failure_of(error);
    // FALSE leaves the failure to the engine. A navigation refused in on_decide_policy is such a
    // case: load_failure_of gives nullopt for policy errors, and no failure page should replace
    // what the window shows.
    if (!failure || failing_uri == nullptr) return FALSE;
    const bool shown = desktop::guard_callback(
        [&] { return target->events->page_load_failed(target->view, failing_uri, *failure, std::nullopt); }, false);
    return shown ? TRUE : FALSE;
}

// A certificate that an administrator's authority certifies is accepted for its host and
// the address loads again; any other goes to the application with what the user needs to
// know about it. The engine's own page is never shown, so it offers no way around.
gboolean on_load_failed_with_tls_errors(WebKitWebView* view, gchar* failing_uri, GTlsCertificate* certificate,
                                        GTlsCertificateFlags errors, gpointer data) {
    // Copied out of the target because the outcome below may run after this handler has returned,
    // when the connection and its target may be gone.
    ShellEvents* events = static_cast<HookTarget*>(data)->events;
    const std::string view_label = static_cast<HookTarget*>(data)->view;
    if (failing_uri == nullptr) return FALSE;
    const bool shown = desktop::guard_callback(
        [&] {
            // The engine's string is only good during the signal, while the outcome needs the
            // address later.
            const std::string address = failing_uri;
            auto details = desktop::untrusted_certificate(certificate, errors);
            auto outcome = [events, view_label, address, details](WebKitWebView* checked, bool accepted) {
                if (accepted) {
                    // Loading through load_by_client makes the second attempt count as the
                    // client's own navigation in on_decide_policy.
                    load_by_client(checked, address);
                } else {
                    events->page_load_failed(view_label, address, LoadFailure::tls, details);
                }
            };
            // Once the check takes the case, the outcome reports or reloads, so return without
            // reporting here; otherwise the failure would be reported twice. If it does not take
            // the case, the failure is reported directly below.
            if (check_with_extra_authorities(view, failing_uri, certificate, errors, std::move(outcome))) return true;
            return events->page_load_failed(view_label, address, LoadFailure::tls, details);
        },
        false);
    return shown ? TRUE : FALSE;
}

// One request can ask for several devices, and the order here is the order in the prompt: audio
// and video give "microphone and camera". The list is never empty, so the application has a kind
// to judge.
std::vector<PermissionKind> capture_kinds(WebKitUserMediaPermissionRequest* request) {
    std::vector<PermissionKind> kinds;
    if (webkit_user_media_permission_is_for_audio_device(request)) kinds.push_back(PermissionKind::microphone);
    if (webkit_user_media_permission_is_for_video_device(request)) kinds.push_back(PermissionKind::camera);
    if (webkit_user_media_permission_is_for_display_device(request)) kinds.push_back(PermissionKind::screen);
    if (kinds.empty()) kinds.push_back(PermissionKind::other_capture);
    return kinds;
}

// Only a capture request can yield more than one kind. A type not tested here becomes other and
// still goes to the application.
std::vector<PermissionKind> requested_kinds(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return capture_kinds(WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request));
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return {PermissionKind::notifications};
    if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return {PermissionKind::device_info};
    if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return {PermissionKind::pointer_lock};
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return {PermissionKind::location};
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return {PermissionKind::clipboard_read};
    if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) return {PermissionKind::media_keys};
    if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) return {PermissionKind::storage_access};
    if (WEBKIT_IS_INSTALL_MISSING_MEDIA_PLUGINS_PERMISSION_REQUEST(request)) return {PermissionKind::plugins};
    return {PermissionKind::other};
}

// Every request gets the application's answer, never the engine's default. The engine names
// no frame: the view's own document asks.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
    auto* target = static_cast<HookTarget*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    const PermissionRequest asked{requested_kinds(request), uri != nullptr ? uri : "", target->view};
    const auto decision =
        desktop::guard_callback([&] { return target->events->permission(asked); }, PermissionDecision{});
    const bool capture = WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request);
    // ask_user works only for capture, since the prompt can name nothing but devices; for any
    // other kind it ends in the deny branch. ask_for_media returns before the user answers and
    // keeps its own reference to the request.
    if (decision.answer == PermissionAnswer::allow) {
        webkit_permission_request_allow(request);
    } else if (decision.answer == PermissionAnswer::ask_user && capture) {
        ask_for_media(target->window, request, decision.origin, asked.kinds);
    } else {
        webkit_permission_request_deny(request);
    }
    // TRUE also while the prompt is still open: it tells the engine that the request is being
    // dealt with, so the default handler does not answer it.
    return TRUE;
}

void free_target(gpointer data, GClosure*) { std::unique_ptr<HookTarget> target(static_cast<HookTarget*>(data)); }

}  // namespace

// Dumping the marker as JSON gives a quoted, escaped string literal: the marker a"b is written as
// "a\"b" and cannot end the string early. Text that is not valid UTF-8 makes dump throw. The
// search is case-sensitive and replaces the first MARKER only, so the template must contain it
// exactly once.
std::string titlebar_marker_script(std::string_view marker) {
    std::string script(MARKER_TEMPLATE);
    const std::string quoted = nlohmann::json(std::string(marker)).dump();
    const auto at = script.find("MARKER");
    script.replace(at, std::string_view("MARKER").size(), quoted);
    return script;
}

void add_titlebar_marker(WebKitWebView* view, std::string_view marker) {
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    const std::string source = titlebar_marker_script(marker);
    // Goes into the top frame only; the two null lists set no limit on addresses. The content
    // manager keeps its own reference, hence the unref after adding.
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

// The address must be stored before the load starts, because the policy decision for that load
// looks for it. The view owns the copy and frees it when it is replaced, taken or the view goes
// away.
void load_by_client(WebKitWebView* view, const std::string& url) {
    g_object_set_data_full(G_OBJECT(view), CLIENT_NAVIGATION_KEY, g_strdup(url.c_str()), g_free);
    webkit_web_view_load_uri(view, url.c_str());
}

void refuse_new_windows(WebKitWebView* view, std::string_view label, ShellEvents* hooks) {
    if (hooks == nullptr) {
        g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
        return;
    }
    auto target = std::make_unique<HookTarget>(HookTarget{hooks, nullptr, std::string(label)});
    g_signal_connect_data(view, "create", G_CALLBACK(on_create), target.release(), free_target, GConnectFlags{});
}

// Call once for a view: a second limit_load_time would free the first limit while its signal
// handler still points to it. The label is copied into each target, but events is kept by address
// and must outlive the view.
void connect_page_hooks(WebKitWebView* view, GtkWindow* window, std::string_view label, ShellEvents& events) {
    // A new target for each connection, as each one deletes its own through free_target; a shared
    // one would be deleted several times.
    auto make_target = [&] {
        return std::make_unique<HookTarget>(HookTarget{&events, window, std::string(label)}).release();
    };
    g_signal_connect_data(view, "decide-policy", G_CALLBACK(on_decide_policy), make_target(), free_target,
                          GConnectFlags{});
    g_signal_connect_data(view, "load-changed", G_CALLBACK(on_load_changed), make_target(), free_target,
                          GConnectFlags{});
    g_signal_connect_data(view, "load-failed", G_CALLBACK(on_load_failed), make_target(), free_target,
                          GConnectFlags{});
    g_signal_connect_data(view, "load-failed-with-tls-errors", G_CALLBACK(on_load_failed_with_tls_errors),
                          make_target(), free_target, GConnectFlags{});
    g_signal_connect_data(view, "permission-request", G_CALLBACK(on_permission_request), make_target(), free_target,
                          GConnectFlags{});
    // This adds a second load-changed handler. Handlers run in the order of connection, so the
    // application hears of a stage before the timer is reset.
    limit_load_time(view, label, events);
    report_blocked_loads(view, label, events);
}

}  // namespace velmo::webkitgtk
