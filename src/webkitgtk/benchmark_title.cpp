/*
 * Makes a window's title follow its page's title when the environment variable is exactly "1". The
 * window's own title is saved on the view at the start, and on_title reads it back at each change.
 */
#include "webkitgtk/benchmark_title.hpp"

#include <string>
#include <string_view>

namespace velmo::webkitgtk {
namespace {

constexpr const char* BENCHMARK_VARIABLE = "VELMO_BENCH_PAGE_TITLE";

void on_title(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* window = GTK_WINDOW(data);
    const char* page_title = webkit_web_view_get_title(view);
    if (page_title == nullptr) return;
    // Builds on the saved title, not the current one, so page titles replace each other instead of
    // piling up.
    const std::string own = static_cast<const char*>(g_object_get_data(G_OBJECT(view), BENCHMARK_VARIABLE));
    gtk_window_set_title(window, (own + " " + page_title).c_str());
}

}  // namespace

void follow_page_title_for_benchmarks(GtkWindow* window, WebKitWebView* view) {
    const char* value = g_getenv(BENCHMARK_VARIABLE);
    if (value == nullptr || std::string_view(value) != "1") return;
    g_object_set_data_full(G_OBJECT(view), BENCHMARK_VARIABLE, g_strdup(gtk_window_get_title(window)), g_free);
    // The view lives inside the window, so the window outlives every signal of the view.
    g_signal_connect(view, "notify::title", G_CALLBACK(on_title), window);
}

}  // namespace velmo::webkitgtk
