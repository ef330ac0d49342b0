/*
 * Gives a server certificate the engine refused a second verification against the PEM files stored
 * on its web context. check_with_extra_authorities sorts out the cases that need no check and
 * packs the rest into a Check owned by a GTask. run_check verifies on a worker thread, reading
 * nothing but that Check, and finish_check returns to the starting thread's main context to tell
 * the engine and the caller. The Authorities attached to the context are shared by all its views
 * and are read and changed outside the worker.
 */
#include "webkitgtk/extra_authorities.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "desktop/callback_guard.hpp"
#include "desktop/gobject_ptr.hpp"

namespace velmo::webkitgtk {
namespace {

constexpr const char* AUTHORITIES_KEY = "velmo-extra-authorities";
constexpr guint16 HTTPS_PORT = 443;

struct Accepted {
    std::string host;
    desktop::GObjectPtr<GTlsCertificate> certificate;
};

struct Authorities {
    std::vector<std::filesystem::path> files;
    // What the engine was told to accept: a certificate refused again after that is not
    // checked again, so that a load never repeats by itself.
    std::vector<Accepted> accepted;
};

// Owned by the task, so it outlives the call that started it. The view is held weakly because it
// may close while the worker runs; the context is kept alive for the acceptance.
struct Check {
    std::vector<std::filesystem::path> files;
    desktop::GObjectPtr<GTlsCertificate> certificate;
    std::string host;
    guint16 port = HTTPS_PORT;
    GWeakRef view{};
    desktop::GObjectPtr<WebKitWebContext> context;
    CheckOutcome outcome;

    // A GWeakRef is registered by its address, hence the explicit init and clear and no copying.
    Check() { g_weak_ref_init(&view, nullptr); }
    ~Check() { g_weak_ref_clear(&view); }
    Check(const Check&) = delete;
    Check& operator=(const Check&) = delete;
};

Authorities* authorities_of(WebKitWebContext* context) {
    return static_cast<Authorities*>(g_object_get_data(G_OBJECT(context), AUTHORITIES_KEY));
}

// Both host and certificate must match: a renewed certificate for the same host counts as new and
// is checked.
bool already_accepted(const Authorities& authorities, const std::string& host, GTlsCertificate* certificate) {
    return std::any_of(authorities.accepted.begin(), authorities.accepted.end(), [&](const Accepted& entry) {
        return entry.host == host && g_tls_certificate_is_same(entry.certificate.get(), certificate) != FALSE;
    });
}

// Whether one of the files' authorities certifies the chain for the host, as the engine
// would have with that authority in the system's store. Runs on a worker thread.
bool certified(const Check& check) {
    auto identity = desktop::adopt(g_network_address_new(check.host.c_str(), check.port));
    for (const auto& file : check.files) {
        GError* error = nullptr;
        // A file that cannot be read or parsed is passed over, so the remaining files still count.
        auto database = desktop::adopt(g_tls_file_database_new(file.c_str(), &error));
        if (database == nullptr) {
            g_clear_error(&error);
            continue;
        }
        const GTlsCertificateFlags flags = g_tls_database_verify_chain(
            G_TLS_DATABASE(database.get()), check.certificate.get(), G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER,
            G_SOCKET_CONNECTABLE(identity.get()), nullptr, G_TLS_DATABASE_VERIFY_NONE, nullptr, &error);
        // Any flag fails the file: a known authority does not make up for an expired certificate
        // or one issued for another host.
        const bool passed = error == nullptr && flags == 0;
        g_clear_error(&error);
        if (passed) return true;
    }
    return false;
}

void run_check(GTask* task, gpointer, gpointer data, GCancellable*) {
    const bool passed = desktop::guard_callback([&] { return certified(*static_cast<Check*>(data)); }, false);
    g_task_return_boolean(task, passed ? TRUE : FALSE);
}

void finish_check(GObject*, GAsyncResult* result, gpointer) {
    auto* check = static_cast<Check*>(g_task_get_task_data(G_TASK(result)));
    const bool passed = g_task_propagate_boolean(G_TASK(result), nullptr) != FALSE;
    auto view = desktop::adopt(static_cast<WebKitWebView*>(g_weak_ref_get(&check->view)));
    // With the view gone, nothing is accepted or reported. Otherwise the strong reference keeps it
    // alive through the outcome.
    if (view == nullptr) return;
    if (passed) {
        // Comes before the outcome, so a reload started there already meets the acceptance.
        webkit_web_context_allow_tls_certificate_for_host(check->context.get(), check->certificate.get(),
                                                          check->host.c_str());
        // Looked up afresh, since set_extra_authorities may have freed the earlier list during the
        // check.
        if (auto* authorities = authorities_of(check->context.get()))
            authorities->accepted.push_back({check->host, desktop::retain(check->certificate.get())});
    }
    desktop::guard_callback([&] { check->outcome(view.get(), passed); });
}

void free_authorities(gpointer data) { std::unique_ptr<Authorities>(static_cast<Authorities*>(data)); }

void free_check(gpointer data) { std::unique_ptr<Check>(static_cast<Check*>(data)); }

}  // namespace

void set_extra_authorities(WebKitWebContext* context, std::vector<std::filesystem::path> pem_files) {
    auto authorities = std::make_unique<Authorities>();
    authorities->files = std::move(pem_files);
    // Setting the key again frees the previous Authorities, including its record of accepted
    // certificates.
    g_object_set_data_full(G_OBJECT(context), AUTHORITIES_KEY, authorities.release(), free_authorities);
}

bool check_with_extra_authorities(WebKitWebView* view, const char* address, GTlsCertificate* certificate,
                                  GTlsCertificateFlags errors, CheckOutcome outcome) {
    WebKitWebContext* context = webkit_web_view_get_context(view);
    const Authorities* authorities = authorities_of(context);
    if (authorities == nullptr || authorities->files.empty() || certificate == nullptr) return false;
    // Other errors may accompany the unknown authority and are judged in certified; without that
    // one, another authority would not help.
    if ((errors & G_TLS_CERTIFICATE_UNKNOWN_CA) == 0) return false;
    g_autoptr(GUri) uri = g_uri_parse(address, G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr || g_uri_get_host(uri) == nullptr) return false;
    const std::string host = g_uri_get_host(uri);
    if (already_accepted(*authorities, host, certificate)) return false;

    auto check = std::make_unique<Check>();
    check->files = authorities->files;
    check->certificate = desktop::retain(certificate);
    check->host = host;
    if (g_uri_get_port(uri) > 0) check->port = static_cast<guint16>(g_uri_get_port(uri));
    g_weak_ref_set(&check->view, view);
    check->context = desktop::retain(context);
    check->outcome = std::move(outcome);
    auto task = desktop::adopt(g_task_new(nullptr, nullptr, finish_check, nullptr));
    // The task owns the Check from here and frees it through free_check.
    g_task_set_task_data(task.get(), check.release(), free_check);
    g_task_run_in_thread(task.get(), run_check);
    return true;
}

}  // namespace velmo::webkitgtk
