#include "presenting/unread_count.hpp"

#include "base/dropped_failure.hpp"
#include "base/placeholders.hpp"
#include "base/translate.hpp"

namespace velmo {
namespace {

// The product name, then the count.
constexpr PluralText UNREAD_MENTIONS = NP_("{}: {} unread mention", "{}: {} unread mentions");
// A server's own line under the total: its host and its count.
constexpr std::string_view SERVER_COUNT_LINE = "\n{}: {}";

}  // namespace

std::string tray_tooltip(std::string_view product_name, std::uint32_t count) {
    if (count == 0) return std::string(product_name);
    return fill_placeholders(translate_plural(UNREAD_MENTIONS, count), {product_name, std::to_string(count)});
}

std::string servers_tooltip(std::string_view product_name, const ServerList& list) {
    auto text = tray_tooltip(product_name, total_unread(list));
    if (!list.several_listed()) return text;
    for (const auto& server : list.servers)
        text += fill_placeholders(SERVER_COUNT_LINE, {server.origin.url().host(), std::to_string(server.unread)});
    return text;
}

void show_unread_count(App& app, std::uint32_t count) {
    ignore_in_passing(app.shell.show_unread(count, tray_tooltip(app.config.product_name, count)));
}

}  // namespace velmo
