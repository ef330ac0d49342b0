/*
 * Looks a call up in the command table, decodes its arguments and runs the row's body; arguments
 * that do not decode end the call before the body runs.
 */
#include "commands/dispatcher.hpp"

#include "commands/arguments.hpp"
#include "commands/command_table.hpp"

namespace velmo {

std::optional<Reply> dispatch(App& app, const Call& call) {
    const CommandEntry* entry = find_command(call.command);
    if (entry == nullptr) return std::nullopt;
    auto args = decode_arguments(call.args, entry->name, entry->parameters);
    if (!args) return Reply{false, args.error()};
    auto result = entry->body(app, call, args.value());
    if (!result) return Reply{false, result.error()};
    return Reply{true, std::move(result).value()};
}

}  // namespace velmo
