#pragma once

// The web's Notification API in the windows with policy hooks: shown through the client's
// own notifications (same text limits, same queue), for the origins the application's
// permission hook allows them; every other origin is refused without asking the user. A click goes
// to the page as well as bringing the application forward; a tag replaces the earlier
// notification with the same tag; a page that withdraws its notification closes it.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <webkit2/webkit2.h>

#include "desktop/gobject_ptr.hpp"
#include "desktop/loop_thread.hpp"
#include "desktop/notification_service.hpp"
#include "shell/events.hpp"

namespace velmo::webkitgtk {

// Notifications whose click still reaches their page; beyond it the oldest is forgotten.
inline constexpr std::size_t ANSWERED_WEB_NOTIFICATIONS_LIMIT = 64;

class WebNotifications {
public:
    // Event-loop thread; the references outlive this object.
    WebNotifications(WebKitWebContext* context, desktop::NotificationService& service, desktop::LoopThread& loop);
    ~WebNotifications();
    WebNotifications(const WebNotifications&) = delete;
    WebNotifications& operator=(const WebNotifications&) = delete;

    // Shows the view's notifications, and before each of its navigations asks events whether
    // the page's origin may show them. Connected before the view's other navigation hooks.
    void watch(WebKitWebView* view, std::string_view label, ShellEvents& events);

private:
    struct Watched;
    void ask_before(const Watched& watched, const char* uri);
    void apply_permissions() const;
    void show(WebKitNotification* notification);
    void clicked(std::uint64_t id);
    void forget(std::uint64_t id);
    static void on_initialize_permissions(WebKitWebContext*, gpointer data);
    static gboolean on_show_notification(WebKitWebView*, WebKitNotification* notification, gpointer data);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer data);
    static void on_closed(WebKitNotification* notification, gpointer data);

    WebKitWebContext* context_;
    desktop::NotificationService& service_;
    desktop::LoopThread& loop_;
    // What the engine tells the pages their Notification.permission is.
    std::vector<std::string> allowed_;
    std::vector<std::string> withdrawn_;  // allowed before, refused now
    // In the order they were shown; the page's object, to give it the click.
    std::vector<std::pair<std::uint64_t, desktop::GObjectPtr<WebKitNotification>>> shown_;
    gulong initialize_handler_ = 0;
};

}  // namespace velmo::webkitgtk
