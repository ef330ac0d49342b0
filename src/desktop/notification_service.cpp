#include "desktop/notification_service.hpp"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <libnotify/notify.h>

#include "desktop/callback_guard.hpp"
#include "desktop/gobject_ptr.hpp"

namespace velmo::desktop {
namespace {

constexpr const char* DESKTOP_ENTRY_HINT = "desktop-entry";
constexpr const char* IMAGE_PATH_HINT = "image-path";
constexpr const char* BODY_MARKUP_CAPABILITY = "body-markup";
constexpr const char* ACTIONS_CAPABILITY = "actions";
// The action the service runs when the notification itself is clicked; its label is
// shown only by services that list the default action as a button.
constexpr const char* DEFAULT_ACTION = "default";
constexpr const char* DEFAULT_ACTION_LABEL = "Open";

struct MainLoopUnref {
    void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};
struct MainContextUnref {
    void operator()(GMainContext* context) const { g_main_context_unref(context); }
};

// The button's name for the service, one per action.
const char* action_name(FileAction action) {
    switch (action) {
        case FileAction::open: return "open-file";
        case FileAction::show_in_folder: return "show-in-folder";
    }
    return "";
}

// What of the client's the service shows; asked once, on the worker.
struct ServiceCapabilities {
    bool reads_markup = false;  // bodies are read as markup
    bool shows_buttons = false;  // actions besides the default one are shown as buttons
};

ServiceCapabilities ask_capabilities() {
    GList* capabilities = notify_get_server_caps();
    ServiceCapabilities found;
    for (GList* item = capabilities; item != nullptr; item = item->next) {
        const auto* name = static_cast<const char*>(item->data);
        if (g_strcmp0(name, BODY_MARKUP_CAPABILITY) == 0) found.reads_markup = true;
        if (g_strcmp0(name, ACTIONS_CAPABILITY) == 0) found.shows_buttons = true;
    }
    g_list_free_full(capabilities, g_free);
    return found;
}

struct Waiting {
    Notification content;
    NotificationExtras extras;
};

struct OnScreen {
    GObjectPtr<NotifyNotification> shown;
    std::string key;
};

}  // namespace

// The worker owns every object of the library: the library's connection to the service
// delivers its signals in the context of the thread that first used it, and each
// notification's handlers are disconnected when it is freed, here on that same thread.
// A notification is kept until the service reports it closed, so that its click still
// reaches the client.
struct NotificationService::Worker {
    Worker(std::string entry, std::function<void()> on_activated, FileChosen on_file_chosen)
        : desktop_entry(std::move(entry)),
          activated(std::move(on_activated)),
          file_chosen(std::move(on_file_chosen)),
          context(g_main_context_new()),
          loop(g_main_loop_new(context.get(), FALSE)) {}

    struct ClickTarget {
        Worker* worker;
        std::function<void()> clicked;
    };

    struct ButtonTarget {
        Worker* worker;
        FileAction action;
        std::filesystem::path file;
    };

    void run() {
        g_main_context_push_thread_default(context.get());
        g_main_loop_run(loop.get());
        on_screen.clear();
        g_main_context_pop_thread_default(context.get());
    }

    void enqueue(Waiting notification) {
        {
            std::lock_guard lock(mutex);
            const auto& key = notification.extras.key;
            // Closed and shown again at once (as a page replaces a notification): replaced.
            if (!key.empty()) std::erase(closing, key);
            auto same = std::find_if(waiting.begin(), waiting.end(), [&](const Waiting& w) {
                return !key.empty() && w.extras.key == key;
            });
            if (same != waiting.end()) {
                *same = std::move(notification);
                return;  // the earlier one is waiting, so the queue is scheduled
            }
            if (waiting.size() >= WAITING_NOTIFICATIONS_LIMIT) waiting.pop_front();
            waiting.push_back(std::move(notification));
        }
        schedule();
    }

    void close(std::string key) {
        {
            std::lock_guard lock(mutex);
            std::erase_if(waiting, [&](const Waiting& w) { return w.extras.key == key; });
            closing.push_back(std::move(key));
        }
        schedule();
    }

    void schedule() {
        {
            std::lock_guard lock(mutex);
            if (scheduled) return;
            scheduled = true;
        }
        GSource* source = g_idle_source_new();
        g_source_set_callback(source, work_next, this, nullptr);
        g_source_attach(source, context.get());
        g_source_unref(source);
    }

    // Runs on the worker, which keeps this object alive while its context runs.
    static gboolean work_next(gpointer data) {
        auto& worker = *static_cast<Worker*>(data);
        std::optional<Waiting> next;
        std::vector<std::string> to_close;
        {
            std::lock_guard lock(worker.mutex);
            to_close.swap(worker.closing);
            if (!worker.waiting.empty()) {
                next = std::move(worker.waiting.front());
                worker.waiting.pop_front();
            }
            if (to_close.empty() && !next) {
                worker.scheduled = false;
                return G_SOURCE_REMOVE;
            }
        }
        for (const auto& key : to_close) worker.close_shown(key);
        if (next) worker.display(std::move(*next));
        return G_SOURCE_CONTINUE;
    }

    std::deque<OnScreen>::iterator shown_with_key(const std::string& key) {
        if (key.empty()) return on_screen.end();
        return std::find_if(on_screen.begin(), on_screen.end(), [&](const OnScreen& s) { return s.key == key; });
    }

    void close_shown(const std::string& key) {
        auto shown = shown_with_key(key);
        if (shown == on_screen.end()) return;
        auto notification = std::move(shown->shown);
        on_screen.erase(shown);
        notify_notification_close(notification.get(), nullptr);
    }

    // A notification with the key of one on screen takes its place (the service is asked to
    // replace it); any other one is new.
    NotifyNotification* prepare(const std::string& key, const char* title, const char* body, const char* image) {
        auto shown = shown_with_key(key);
        if (shown != on_screen.end()) {
            OnScreen kept = std::move(*shown);
            on_screen.erase(shown);
            notify_notification_update(kept.shown.get(), title, body, image);
            notify_notification_clear_hints(kept.shown.get());
            notify_notification_clear_actions(kept.shown.get());
            on_screen.push_back(std::move(kept));
        } else {
            auto created = adopt(notify_notification_new(title, body, image));
            g_signal_connect(created.get(), "closed", G_CALLBACK(on_closed), this);
            on_screen.push_back(OnScreen{std::move(created), key});
            if (on_screen.size() > ANSWERED_NOTIFICATIONS_LIMIT) on_screen.pop_front();
        }
        return on_screen.back().shown.get();
    }

    void display(Waiting notification) {
        const auto& content = notification.content;
        if (!capabilities) capabilities = ask_capabilities();
        // A service that reads markup must show the page's text as it was sent.
        g_autofree char* escaped = capabilities->reads_markup ? g_markup_escape_text(content.body.c_str(), -1)
                                                              : g_strdup(content.body.c_str());
        const char* image = content.image_path ? content.image_path->c_str() : nullptr;
        NotifyNotification* shown = prepare(notification.extras.key, content.title.c_str(), escaped, image);
        notify_notification_set_hint_string(shown, DESKTOP_ENTRY_HINT, desktop_entry.c_str());
        if (image != nullptr) notify_notification_set_hint_string(shown, IMAGE_PATH_HINT, image);
        auto target = std::make_unique<ClickTarget>(ClickTarget{this, std::move(notification.extras.clicked)});
        notify_notification_add_action(shown, DEFAULT_ACTION, DEFAULT_ACTION_LABEL, on_action, target.release(),
                                       free_target);
        // Buttons only where the service shows them; elsewhere the click on the notification stays.
        if (capabilities->shows_buttons) {
            for (const auto& button : content.buttons) {
                auto pressed = std::make_unique<ButtonTarget>(ButtonTarget{this, button.action, button.file});
                notify_notification_add_action(shown, action_name(button.action), button.label.c_str(), on_button,
                                               pressed.release(), free_button);
            }
        }
        g_autoptr(GError) error = nullptr;
        // A refusal is dropped silently; nothing of it is on screen to click.
        if (!notify_notification_show(shown, &error)) forget(shown);
    }

    void forget(NotifyNotification* notification) {
        std::erase_if(on_screen, [&](const OnScreen& s) { return s.shown.get() == notification; });
    }

    // The handlers belong to the service's owner: none runs once the service is gone.
    static void on_action(NotifyNotification*, char*, gpointer data) {
        const auto* target = static_cast<const ClickTarget*>(data);
        std::lock_guard lock(target->worker->handlers_mutex);
        if (target->worker->stopped) return;
        guard_callback([&] {
            if (target->worker->activated) target->worker->activated();
            if (target->clicked) target->clicked();
        });
    }

    static void free_target(gpointer data) { std::unique_ptr<ClickTarget> target(static_cast<ClickTarget*>(data)); }

    // A button does what it says with its file; the client's windows stay as they are.
    static void on_button(NotifyNotification*, char*, gpointer data) {
        const auto* target = static_cast<const ButtonTarget*>(data);
        std::lock_guard lock(target->worker->handlers_mutex);
        if (target->worker->stopped) return;
        guard_callback([&] {
            if (target->worker->file_chosen) target->worker->file_chosen(target->action, target->file);
        });
    }

    static void free_button(gpointer data) { std::unique_ptr<ButtonTarget> target(static_cast<ButtonTarget*>(data)); }

    static void on_closed(NotifyNotification* notification, gpointer data) {
        guard_callback([&] { static_cast<Worker*>(data)->forget(notification); });
    }

    void stop() {
        {
            std::lock_guard lock(handlers_mutex);
            stopped = true;
        }
        g_main_loop_quit(loop.get());
    }

    const std::string desktop_entry;
    const std::function<void()> activated;
    const FileChosen file_chosen;
    std::unique_ptr<GMainContext, MainContextUnref> context;
    std::unique_ptr<GMainLoop, MainLoopUnref> loop;
    std::optional<ServiceCapabilities> capabilities;  // worker only
    std::deque<OnScreen> on_screen;  // worker only
    std::mutex handlers_mutex;
    bool stopped = false;
    std::mutex mutex;
    std::deque<Waiting> waiting;
    std::vector<std::string> closing;
    bool scheduled = false;
};

// The library honours the first name it is given; later calls are answered as already done.
NotificationService::NotificationService(std::string_view app_name, std::string_view desktop_entry,
                                         std::function<void()> activated, FileChosen file_chosen)
    : worker_(std::make_shared<Worker>(std::string(desktop_entry), std::move(activated), std::move(file_chosen))) {
    if (!notify_is_initted()) notify_init(std::string(app_name).c_str());
    std::thread([worker = worker_] { worker->run(); }).detach();
}

NotificationService::~NotificationService() { worker_->stop(); }

void NotificationService::show(Notification notification, NotificationExtras extras) {
    worker_->enqueue(Waiting{std::move(notification), std::move(extras)});
}

void NotificationService::close(std::string key) { worker_->close(std::move(key)); }

}  // namespace velmo::desktop
