/*
 * Removes a server's website data in two asynchronous steps. forget_site_data takes the host from
 * the origin and starts a fetch of the stored records; on_fetched picks those named exactly like
 * the host and starts their removal; on_removed only collects the outcome. Errors from either step
 * go to the log, since the caller has long returned.
 */
#include "webkitgtk/site_data.hpp"

#include <memory>
#include <string>

#include "base/log.hpp"
#include "desktop/gobject_ptr.hpp"

namespace velmo::webkitgtk {
namespace {

constexpr const char* CANNOT_FORGET = "cannot remove the data of a removed server: ";

// Carried through the fetch: the host to match, and a counted reference to the manager that
// on_fetched needs to start the removal.
struct Forgetting {
    desktop::GObjectPtr<WebKitWebsiteDataManager> manager;
    std::string host;
};

void on_removed(GObject* source, GAsyncResult* result, gpointer) {
    g_autoptr(GError) error = nullptr;
    if (!webkit_website_data_manager_remove_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error))
        log_line(std::string(CANNOT_FORGET) + (error != nullptr ? error->message : ""));
}

void on_fetched(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes back the ownership forget_site_data released, so the early return frees it too.
    std::unique_ptr<Forgetting> forgetting(static_cast<Forgetting*>(data));
    g_autoptr(GError) error = nullptr;
    GList* records = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error);
    if (error != nullptr) {
        log_line(std::string(CANNOT_FORGET) + error->message);
        return;
    }
    // The engine names each record by the host (or its registrable domain) it belongs to.
    GList* matching = nullptr;
    for (GList* item = records; item != nullptr; item = item->next) {
        auto* record = static_cast<WebKitWebsiteData*>(item->data);
        const char* name = webkit_website_data_get_name(record);
        if (name != nullptr && forgetting->host == name) matching = g_list_prepend(matching, record);
    }
    if (matching != nullptr) {
        webkit_website_data_manager_remove(forgetting->manager.get(), WEBKIT_WEBSITE_DATA_ALL, matching, nullptr,
                                           on_removed, nullptr);
    }
    // This list borrows its records from the fetched one, so only its links are freed here; the
    // next line releases each record once.
    g_list_free(matching);
    g_list_free_full(records, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
}

}  // namespace

void forget_site_data(WebKitWebContext* context, std::string_view origin) {
    g_autoptr(GUri) uri = g_uri_parse(std::string(origin).c_str(), G_URI_FLAGS_NONE, nullptr);
    const char* host = uri != nullptr ? g_uri_get_host(uri) : nullptr;
    if (host == nullptr || *host == '\0') return;
    WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(context);
    auto forgetting = std::make_unique<Forgetting>(Forgetting{desktop::retain(manager), host});
    webkit_website_data_manager_fetch(manager, WEBKIT_WEBSITE_DATA_ALL, nullptr, on_fetched, forgetting.release());
}

}  // namespace velmo::webkitgtk
