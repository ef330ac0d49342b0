#include "main/deep_links.hpp"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "handoff/link_handler.hpp"
#include "app/showing_main_window.hpp"
#include "url/url.hpp"

namespace velmo {

namespace {

// Only an argument spelled exactly "velmo://…" is taken for a link.
std::string link_prefix(const Config& config) { return std::string(config.scheme) + "://"; }

std::optional<std::vector<url::Url>> links_in_payload(std::string_view payload) {
    const auto json = nlohmann::json::parse(payload, nullptr, false);
    if (!json.is_array()) return std::nullopt;
    std::vector<url::Url> links;
    for (const auto& element : json) {
        if (!element.is_string()) return std::nullopt;
        auto link = url::parse(element.get_ref<const std::string&>());
        if (!link) return std::nullopt;
        links.push_back(std::move(link).value());
    }
    return links;
}

}  // namespace

void handle_second_instance(App& app, const std::vector<std::string>& args, std::string_view) {
    const auto prefix = link_prefix(app.config);
    std::vector<url::Url> links;
    for (const auto& argument : args) {
        if (!argument.starts_with(prefix)) continue;
        if (auto link = url::parse(argument)) links.push_back(std::move(link).value());
    }
    handle_deep_links(app, links);
    // Another start in the background (at login, say) finds the client running and leaves
    // it as it is.
    if (std::find(args.begin(), args.end(), BACKGROUND_OPTION) == args.end()) show_main_window(app);
}

void handle_link_event(App& app, std::string_view payload) {
    if (auto links = links_in_payload(payload)) handle_deep_links(app, *links);
}

}  // namespace velmo
