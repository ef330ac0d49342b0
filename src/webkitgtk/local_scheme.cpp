/*
 * Answers requests on the local scheme out of a GResource bundle linked into the program.
 * register_local_scheme installs serve_local_page as the handler for a web context. A request then
 * passes three gates: the address the asking view shows, the host it names, and an exact match
 * against the list of built-in pages. Whatever the result, finish sends it, so a 404 carries the
 * same security headers as a page. The page catalogue is the one body generated on request.
 */
#include "webkitgtk/local_scheme.hpp"

#include <array>
#include <string>
#include <utility>

#include "built_in_pages.hpp"

#include "desktop/gobject_ptr.hpp"
#include "desktop/page_catalogue.hpp"
#include "shell/local_pages.hpp"

extern "C" GResource* velmo_ui_get_resource(void);

namespace velmo::webkitgtk {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 3> MIME_TYPES{{
    {".html", "text/html"},
    {".js", "text/javascript"},
    {".css", "text/css"},
}};

// The match is case-sensitive. Because finish sends nosniff, a script or style whose extension has
// no entry in MIME_TYPES would go out as application/octet-stream and the engine would refuse to
// use it.
std::string_view mime_type_of(std::string_view page) {
    for (const auto& [extension, mime_type] : MIME_TYPES) {
        if (page.ends_with(extension)) return mime_type;
    }
    return "application/octet-stream";
}

constexpr std::string_view RESOURCE_PREFIX = "/chat/velmo/ui";
constexpr std::string_view NOT_FOUND_TEXT = "not found";

// The stream takes its own reference to body, so callers may drop theirs on return. The
// string_views are copied into std::string because the C calls need a terminating NUL.
void finish(WebKitURISchemeRequest* request, GBytes* body, int status, std::string_view reason,
            std::string_view mime_type) {
    auto stream = desktop::adopt(g_memory_input_stream_new_from_bytes(body));
    auto response = desktop::adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body))));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), std::string(reason).c_str());
    webkit_uri_scheme_response_set_content_type(response.get(), std::string(mime_type).c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // The response's headers replace the content type set above unless they carry it too.
    soup_message_headers_append(headers, "Content-Type", std::string(mime_type).c_str());
    soup_message_headers_append(headers, "Content-Security-Policy", std::string(LOCAL_PAGES_POLICY).c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_not_found(WebKitURISchemeRequest* request) {
    g_autoptr(GBytes) body = g_bytes_new_static(NOT_FOUND_TEXT.data(), NOT_FOUND_TEXT.size());
    finish(request, body, 404, "Not Found", "text/plain");
}

bool on_local_host(std::string_view uri) {
    const std::string prefix = std::string(LOCAL_ORIGIN) + "/";
    return uri.substr(0, prefix.size()) == prefix;
}

void serve_local_page(WebKitURISchemeRequest* request, gpointer) {
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    const char* shown = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
    // Tests the view's top document, not the requested address; a request without a view, or from
    // a view with no address yet, is refused too.
    if (shown == nullptr || !serves_view_showing(shown)) {
        finish_not_found(request);
        return;
    }
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    const bool on_host = uri != nullptr && path != nullptr && on_local_host(uri);
    if (on_host && std::string_view(path) == "/" + std::string(desktop::PAGE_CATALOGUE)) {
        const std::string script = desktop::page_catalogue_script();
        // g_bytes_new copies, as script dies at the end of this block.
        g_autoptr(GBytes) body = g_bytes_new(script.data(), script.size());
        finish(request, body, 200, "OK", mime_type_of(desktop::PAGE_CATALOGUE));
        return;
    }
    const auto page = on_host ? find_local_page(path) : std::nullopt;
    if (!page) {
        finish_not_found(request);
        return;
    }
    // Built from the matched list entry, never from the request's own path.
    const std::string resource_path = std::string(RESOURCE_PREFIX) + "/" + std::string(page->name);
    g_autoptr(GBytes) body =
        g_resource_lookup_data(velmo_ui_get_resource(), resource_path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (body == nullptr) {
        finish_not_found(request);
        return;
    }
    finish(request, body, 200, "OK", page->mime_type);
}

}  // namespace

bool serves_view_showing(std::string_view view_uri) { return on_local_host(view_uri); }

// Compares whole names after dropping one leading slash: "/index.html" looks for "index.html", and
// "//index.html" finds nothing.
std::optional<LocalPage> find_local_page(std::string_view path) {
    if (!path.starts_with('/')) return std::nullopt;
    path.remove_prefix(1);
    for (const auto page : BUILT_IN_PAGES) {
        if (page == path) return LocalPage{page, mime_type_of(page)};
    }
    return std::nullopt;
}

void register_local_scheme(WebKitWebContext* context) {
    const std::string scheme(LOCAL_SCHEME);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_local_page, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace velmo::webkitgtk
