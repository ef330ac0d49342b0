#pragma once

// The local asset origin: the built-in pages served from the executable on the
// "velmo-ui" scheme.

#include <optional>
#include <string_view>

#include <webkit2/webkit2.h>

namespace velmo::webkitgtk {

// No page may frame the built-in pages: framed, they would act inside someone else's page.
inline constexpr std::string_view LOCAL_PAGES_POLICY =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'none'; "
    "frame-ancestors 'none'";

struct LocalPage {
    std::string_view name;  // "index.html"
    std::string_view mime_type;
};

// The built-in pages are served only to a view whose top document is one of them (or is
// about to be): a top-frame navigation, or the pages' own scripts and styles. Frames and
// resources of any other page get nothing.
bool serves_view_showing(std::string_view view_uri);

// The page served at a request path ("/index.html"), or nullopt (answered with 404).
std::optional<LocalPage> find_local_page(std::string_view path);

// Registers the scheme on the context, as a secure origin.
void register_local_scheme(WebKitWebContext* context);

}  // namespace velmo::webkitgtk
