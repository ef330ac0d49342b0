// Writes the command table as the end-to-end tests read it: one JSON object per command,
// with the pages that may call it.
#include <iostream>

#include <nlohmann/json.hpp>

#include "commands/command_table.hpp"

namespace {

constexpr std::pair<velmo::Caller, const char*> CALLER_NAMES[] = {
    {velmo::Caller::connect_page, "connect_page"},
    {velmo::Caller::launch_page, "launch_page"},
    {velmo::Caller::server_integration, "server_integration"},
    {velmo::Caller::server_page, "server_page"},
    {velmo::Caller::unreachable_page, "unreachable_page"},
};

}  // namespace

int main() {
    auto commands = nlohmann::json::array();
    for (const auto& entry : velmo::command_table()) {
        auto callers = nlohmann::json::array();
        for (const auto& [caller, name] : CALLER_NAMES) {
            if (entry.callers.contains(caller)) callers.push_back(name);
        }
        commands.push_back({{"name", entry.name}, {"callers", callers}});
    }
    std::cout << commands.dump(1) << '\n';
}
