/*
 * Links WebKit's notification signals to the desktop notification service. Before a navigation,
 * ask_before refreshes the origin lists through the permission hook and gives them to the engine
 * if they changed. A notification a page then shows is passed to the service and kept in shown_,
 * where a later click or close finds it by its id. Clicks come in on another thread and are posted
 * to the event loop, so shown_ is touched only there.
 */
#include "webkitgtk/web_notifications.hpp"

#include <algorithm>
#include <memory>

#include "base/notification_limits.hpp"
#include "base/shorten_text.hpp"
#include "desktop/callback_guard.hpp"

namespace velmo::webkitgtk {
namespace {

// Notifications with the same tag replace each other; without a tag each is its own.
std::string replacement_key(WebKitNotification* notification) {
    const char* tag = webkit_notification_get_tag(notification);
    // An empty tag counts as none. The prefixes keep the two kinds apart: tag "7" gives "tag:7",
    // while an untagged notification with id 7 gives "id:7".
    if (tag != nullptr && *tag != '\0') return std::string("tag:") + tag;
    return "id:" + std::to_string(webkit_notification_get_id(notification));
}

struct OriginListFree {
    void operator()(GList* list) const {
        g_list_free_full(list, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
    }
};

// The caller owns the list and the origins in it; OriginListFree releases both.
GList* origin_list(const std::vector<std::string>& origins) {
    GList* list = nullptr;
    for (const auto& origin : origins) list = g_list_prepend(list, webkit_security_origin_new_for_uri(origin.c_str()));
    return list;
}

std::string origin_text(const char* uri) {
    WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(uri);
    g_autofree char* text = webkit_security_origin_to_string(origin);
    webkit_security_origin_unref(origin);
    return text != nullptr ? text : "";
}

bool contains(const std::vector<std::string>& origins, const std::string& origin) {
    return std::find(origins.begin(), origins.end(), origin) != origins.end();
}

}  // namespace

// What the decide-policy handler of one view needs. The label is a copy; both pointers are
// borrowed and must stay valid while the view can still send the signal.
struct WebNotifications::Watched {
    WebNotifications* self;
    ShellEvents* events;
    std::string label;
};

WebNotifications::WebNotifications(WebKitWebContext* context, desktop::NotificationService& service, desktop::LoopThread& loop)
    : context_(context), service_(service), loop_(loop) {
    initialize_handler_ =
        g_signal_connect(context_, "initialize-notification-permissions", G_CALLBACK(on_initialize_permissions), this);
}

WebNotifications::~WebNotifications() {
    // The context and the pages' notifications can outlive this object, and their handlers hold a
    // bare pointer to it.
    g_signal_handler_disconnect(context_, initialize_handler_);
    for (auto& [id, notification] : shown_) g_signal_handlers_disconnect_by_data(notification.get(), this);
}

// The engine reads a page's Notification.permission from lists given before the page loads
// (an origin allowed once stays allowed there until it is named as refused), so the answer
// for the origin a view is about to show, and for every origin allowed so far, is asked
// again before each navigation. requestPermission still comes to the view's permission hook.
void WebNotifications::ask_before(const Watched& watched, const char* uri) {
    // A copy, because the loop below adds to and erases from allowed_ while going through the
    // origins.
    auto origins = allowed_;
    if (uri != nullptr) {
        auto target = origin_text(uri);
        if (!target.empty() && !contains(origins, target)) origins.push_back(std::move(target));
    }
    bool changed = false;
    for (auto& origin : origins) {
        const PermissionRequest request{{PermissionKind::notifications}, origin, watched.label};
        const bool allowed = watched.events->permission(request).answer == PermissionAnswer::allow;
        // Only a changed answer counts. An origin that was never allowed and is refused now is not
        // recorded, so withdrawn_ holds just those that were allowed once. With allowed_ holding
        // A, a navigation to B where the hook refuses A and allows B leaves B in allowed_ and A in
        // withdrawn_, sent to the engine in one call.
        if (allowed == contains(allowed_, origin)) continue;
        changed = true;
        if (allowed) {
            std::erase(withdrawn_, origin);
            allowed_.push_back(origin);
        } else {
            std::erase(allowed_, origin);
            withdrawn_.push_back(origin);
        }
    }
    if (changed) apply_permissions();
}

// Sends both lists whole each time. It also answers the engine's own request for the initial
// permissions, when the lists may still be empty.
void WebNotifications::apply_permissions() const {
    std::unique_ptr<GList, OriginListFree> allowed(origin_list(allowed_));
    std::unique_ptr<GList, OriginListFree> refused(origin_list(withdrawn_));
    webkit_web_context_initialize_notification_permissions(context_, allowed.get(), refused.get());
}

void WebNotifications::watch(WebKitWebView* view, std::string_view label, ShellEvents& events) {
    // The signal connection owns the Watched: the closure's destroy function deletes it when the
    // handler goes away with the view or is disconnected.
    g_signal_connect_data(view, "decide-policy", G_CALLBACK(on_decide_policy),
                          std::make_unique<Watched>(Watched{this, &events, std::string(label)}).release(),
                          [](gpointer data, GClosure*) { std::unique_ptr<Watched> watched(static_cast<Watched*>(data)); },
                          GConnectFlags{});
    g_signal_connect(view, "show-notification", G_CALLBACK(on_show_notification), this);
}

void WebNotifications::show(WebKitNotification* notification) {
    const std::uint64_t id = webkit_notification_get_id(notification);
    const char* title = webkit_notification_get_title(notification);
    const char* body = webkit_notification_get_body(notification);
    Notification shown{shorten_text(title != nullptr ? title : "", TITLE_LIMIT),
                       shorten_text(body != nullptr ? body : "", BODY_LIMIT), std::nullopt};
    // Runs on the notifications' worker; the loop refuses work once it has ended.
    desktop::NotificationExtras extras{replacement_key(notification), [&loop = loop_, this, id] {
                                  loop.post([this, id] { clicked(id); });
                              }};
    // Drops an entry with the same id first, so a notification shown again has one entry and one
    // "closed" handler.
    forget(id);
    g_signal_connect(notification, "closed", G_CALLBACK(on_closed), this);
    shown_.emplace_back(id, desktop::retain(notification));
    // The 65th entry pushes out the first. The service is not told: the page merely stops hearing
    // of clicks on that notification, and its closing is no longer followed here.
    if (shown_.size() > ANSWERED_WEB_NOTIFICATIONS_LIMIT) {
        g_signal_handlers_disconnect_by_data(shown_.front().second.get(), this);
        shown_.erase(shown_.begin());
    }
    service_.show(std::move(shown), std::move(extras));
}

void WebNotifications::clicked(std::uint64_t id) {
    auto found = std::find_if(shown_.begin(), shown_.end(), [&](const auto& entry) { return entry.first == id; });
    if (found != shown_.end()) webkit_notification_clicked(found->second.get());
}

void WebNotifications::forget(std::uint64_t id) {
    auto found = std::find_if(shown_.begin(), shown_.end(), [&](const auto& entry) { return entry.first == id; });
    if (found == shown_.end()) return;
    // Must come before the erase, which gives up our reference and may free the notification.
    g_signal_handlers_disconnect_by_data(found->second.get(), this);
    shown_.erase(found);
}

void WebNotifications::on_initialize_permissions(WebKitWebContext*, gpointer data) {
    desktop::guard_callback([&] { static_cast<WebNotifications*>(data)->apply_permissions(); });
}

gboolean WebNotifications::on_show_notification(WebKitWebView*, WebKitNotification* notification, gpointer data) {
    desktop::guard_callback([&] { static_cast<WebNotifications*>(data)->show(notification); });
    // TRUE tells WebKit the notification is dealt with, so its default handler does not show it a
    // second time.
    return TRUE;
}

gboolean WebNotifications::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, gpointer data) {
    // New-window and response decisions pass through without a question to the hook.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    const auto* watched = static_cast<const Watched*>(data);
    desktop::guard_callback([&] {
        auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        watched->self->ask_before(*watched, request != nullptr ? webkit_uri_request_get_uri(request) : nullptr);
    });
    // FALSE leaves the decision open for the handlers connected after this one; the permissions
    // have been updated by then.
    return FALSE;
}

// The page withdrew its notification, or the engine did to show a later one with the same
// tag in its place; in that case the later one replaces the one on screen instead.
void WebNotifications::on_closed(WebKitNotification* notification, gpointer data) {
    auto* self = static_cast<WebNotifications*>(data);
    desktop::guard_callback([&] {
        // Taken now, while the notification is certain to exist; the posted work uses only the
        // text.
        auto key = replacement_key(notification);
        self->forget(webkit_notification_get_id(notification));
        // Put off so that a successor with the same tag can enter shown_ first. If number 4 with
        // tag "mail" closes because number 5 replaces it, the check finds "tag:mail" again and
        // leaves the service alone; closing by that key would take number 5 off the screen.
        self->loop_.post([self, key = std::move(key)] {
            const bool replaced = std::any_of(self->shown_.begin(), self->shown_.end(),
                                              [&](const auto& entry) { return replacement_key(entry.second.get()) == key; });
            if (!replaced) self->service_.close(key);
        });
    });
}

}  // namespace velmo::webkitgtk
