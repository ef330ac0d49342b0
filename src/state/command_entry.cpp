/*
 * Derives permission names from command names, so that the table's rows alone decide which
 * commands a caller's grant lists.
 */
#include "state/command_entry.hpp"

namespace velmo {
namespace {

std::string permission_named(std::string_view prefix, std::string_view name) {
    std::string permission(prefix);
    // A command a_b becomes a-b here, and with its prefix allow-a-b or deny-a-b.
    for (char c : name) permission += c == '_' ? '-' : c;
    return permission;
}

}  // namespace

std::string command_permission(std::string_view name) { return permission_named("allow-", name); }
std::string command_refusal(std::string_view name) { return permission_named("deny-", name); }

std::vector<std::string> permissions_for(std::span<const CommandEntry> table, Caller caller) {
    std::vector<std::string> permissions;
    for (const auto& entry : table) {
        if (entry.callers.contains(caller)) permissions.push_back(command_permission(entry.name));
    }
    return permissions;
}

}  // namespace velmo
