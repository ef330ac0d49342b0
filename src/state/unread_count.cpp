#include "state/unread_count.hpp"

#include "base/dropped_failure.hpp"
#include "base/placeholders.hpp"

namespace velmo {
namespace {

constexpr std::string_view ONE_UNREAD_MENTION = ": 1 unread mention";
constexpr std::string_view UNREAD_MENTIONS = " unread mentions";
// A server's own line under the total: its host and its count.
constexpr std::string_view SERVER_COUNT_LINE = "\n{}: {}";

}  // namespace

std::string tray_tooltip(std::string_view product_name, std::uint32_t count) {
    std::string text(product_name);
    if (count == 1) return text.append(ONE_UNREAD_MENTION);
    if (count > 1) text.append(": ").append(std::to_string(count)).append(UNREAD_MENTIONS);
    return text;
}

std::string servers_tooltip(std::string_view product_name, const ServerList& list) {
    auto text = tray_tooltip(product_name, total_unread(list));
    if (list.servers.size() < 2) return text;
    for (const auto& server : list.servers)
        text += fill_placeholders(SERVER_COUNT_LINE, {server.origin.url().host(), std::to_string(server.unread)});
    return text;
}

void show_unread_count(App& app, std::uint32_t count) {
    ignore_in_passing(app.shell.set_badge(count == 0 ? std::nullopt : std::optional(count)));
    ignore_in_passing(app.shell.set_tray_tooltip(tray_tooltip(app.config.product_name, count)));
}

}  // namespace velmo
