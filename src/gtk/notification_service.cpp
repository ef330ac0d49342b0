#include "gtk/notification_service.hpp"

#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include <libnotify/notify.h>

#include "gtk/gobject_ptr.hpp"

namespace velmo::gtk {
namespace {

constexpr const char* DESKTOP_ENTRY_HINT = "desktop-entry";
constexpr const char* IMAGE_PATH_HINT = "image-path";
constexpr const char* BODY_MARKUP_CAPABILITY = "body-markup";

struct MainLoopUnref {
    void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};
struct MainContextUnref {
    void operator()(GMainContext* context) const { g_main_context_unref(context); }
};

// Whether the service reads bodies as markup; asked once, on the worker.
bool service_reads_markup() {
    GList* capabilities = notify_get_server_caps();
    bool markup = false;
    for (GList* item = capabilities; item != nullptr; item = item->next) {
        if (g_strcmp0(static_cast<const char*>(item->data), BODY_MARKUP_CAPABILITY) == 0) markup = true;
    }
    g_list_free_full(capabilities, g_free);
    return markup;
}

}  // namespace

// The worker owns every object of the library: the library's connection to the service
// delivers its signals in the context of the thread that first used it, and each
// notification's handlers are disconnected when it is freed, here on that same thread.
struct NotificationService::Worker {
    explicit Worker(std::string entry)
        : desktop_entry(std::move(entry)),
          context(g_main_context_new()),
          loop(g_main_loop_new(context.get(), FALSE)) {}

    void run() {
        g_main_context_push_thread_default(context.get());
        g_main_loop_run(loop.get());
        g_main_context_pop_thread_default(context.get());
    }

    void enqueue(Notification notification) {
        bool wake = false;
        {
            std::lock_guard lock(mutex);
            if (waiting.size() >= WAITING_NOTIFICATIONS_LIMIT) waiting.pop_front();
            waiting.push_back(std::move(notification));
            wake = !scheduled;
            scheduled = true;
        }
        if (!wake) return;
        GSource* source = g_idle_source_new();
        g_source_set_callback(source, display_next, this, nullptr);
        g_source_attach(source, context.get());
        g_source_unref(source);
    }

    // Runs on the worker, which keeps this object alive while its context runs.
    static gboolean display_next(gpointer data) {
        auto& worker = *static_cast<Worker*>(data);
        std::optional<Notification> next;
        {
            std::lock_guard lock(worker.mutex);
            if (worker.waiting.empty()) {
                worker.scheduled = false;
                return G_SOURCE_REMOVE;
            }
            next = std::move(worker.waiting.front());
            worker.waiting.pop_front();
        }
        worker.display(*next);
        return G_SOURCE_CONTINUE;
    }

    void display(const Notification& notification) {
        if (!reads_markup) reads_markup = service_reads_markup();
        // A service that reads markup must show the page's text as it was sent.
        g_autofree char* escaped =
            *reads_markup ? g_markup_escape_text(notification.body.c_str(), -1) : g_strdup(notification.body.c_str());
        const char* image = notification.image_path ? notification.image_path->c_str() : nullptr;
        auto shown = adopt(notify_notification_new(notification.title.c_str(), escaped, image));
        notify_notification_set_hint_string(shown.get(), DESKTOP_ENTRY_HINT, desktop_entry.c_str());
        if (image != nullptr) notify_notification_set_hint_string(shown.get(), IMAGE_PATH_HINT, image);
        g_autoptr(GError) error = nullptr;
        notify_notification_show(shown.get(), &error);  // a refusal is dropped silently
    }

    void stop() { g_main_loop_quit(loop.get()); }

    const std::string desktop_entry;
    std::unique_ptr<GMainContext, MainContextUnref> context;
    std::unique_ptr<GMainLoop, MainLoopUnref> loop;
    std::optional<bool> reads_markup;  // worker only
    std::mutex mutex;
    std::deque<Notification> waiting;
    bool scheduled = false;
};

// The library honours the first name it is given; later calls are answered as already done.
NotificationService::NotificationService(std::string_view app_name, std::string_view desktop_entry)
    : worker_(std::make_shared<Worker>(std::string(desktop_entry))) {
    if (!notify_is_initted()) notify_init(std::string(app_name).c_str());
    std::thread([worker = worker_] { worker->run(); }).detach();
}

NotificationService::~NotificationService() { worker_->stop(); }

void NotificationService::show(Notification notification) { worker_->enqueue(std::move(notification)); }

}  // namespace velmo::gtk
