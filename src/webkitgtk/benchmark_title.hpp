#pragma once

// For the start-up benchmarks only: with VELMO_BENCH_PAGE_TITLE=1 in the environment, a
// window's title ends in its page's title, so that a measuring tool that watches window
// titles sees the moment the page itself calls laid out and painted. Otherwise nothing.

#include <webkit2/webkit2.h>

namespace velmo::webkitgtk {

void follow_page_title_for_benchmarks(GtkWindow* window, WebKitWebView* view);

}  // namespace velmo::webkitgtk
