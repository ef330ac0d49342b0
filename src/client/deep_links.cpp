/*
 * Finds links among the arguments of a start or a desktop request, parses them and passes them to
 * the sign-in hand-off together with the routine that switches servers. A second start judges each
 * link by itself, while the other roads take the list whole or not at all.
 */
#include "client/deep_links.hpp"

#include <algorithm>
#include <optional>

#include "handoff/link_handler.hpp"
#include "presenting/showing_main_window.hpp"
#include "server_choice/server_views.hpp"
#include "state/app_links.hpp"
#include "url/url.hpp"

namespace velmo {
namespace {

// Every element as a parsed address, or nullopt when one does not parse.
std::optional<std::vector<url::Url>> all_parsed(const std::vector<std::string>& texts) {
    std::vector<url::Url> links;
    for (const auto& text : texts) {
        auto link = url::parse(text);
        // One bad element discards those already parsed: two good links followed by a bad one give
        // nothing.
        if (!link) return std::nullopt;
        links.push_back(std::move(link).value());
    }
    return links;
}

std::vector<std::string> app_links_in(const App& app, const std::vector<std::string>& arguments) {
    std::vector<std::string> links;
    for (const auto& argument : arguments) {
        if (is_app_link(argument, app.config.scheme)) links.push_back(argument);
    }
    return links;
}

void handle_second_start(App& app, const std::vector<std::string>& arguments) {
    std::vector<url::Url> links;
    for (const auto& text : app_links_in(app, arguments)) {
        // A link that does not parse is skipped, so the hand-off may be called with an empty list
        // here.
        if (auto link = url::parse(text)) links.push_back(std::move(link).value());
    }
    handle_deep_links(app, links, switch_to_server);
    // Another start in the background (at login, say) finds the client running and leaves
    // it as it is.
    if (std::find(arguments.begin(), arguments.end(), BACKGROUND_OPTION) == arguments.end()) show_main_window(app);
}

}  // namespace

void handle_links(App& app, const std::vector<std::string>& arguments, LinkRoad road) {
    if (road == LinkRoad::second_start) return handle_second_start(app, arguments);
    // A command line holds other arguments too, so the first start's are filtered by scheme; the
    // desktop's list is taken as it came.
    const auto candidates = road == LinkRoad::first_start ? app_links_in(app, arguments) : arguments;
    // An empty list would count as fully parsed, so without this a plain start would reach the
    // hand-off.
    if (candidates.empty()) return;
    if (auto links = all_parsed(candidates)) handle_deep_links(app, *links, switch_to_server);
}

}  // namespace velmo
