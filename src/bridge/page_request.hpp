#pragma once

// One page call as the bridge handles it: the caller checked against the grants first,
// then its arguments read and the window operation or application command run, with
// exactly one reply.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "state/command_entry.hpp"
#include "base/tasks.hpp"
#include "grants/grants.hpp"
#include "grants/window_permissions.hpp"
#include "shell/events.hpp"
#include "shell/page_call_limits.hpp"
#include "shell/shell.hpp"

namespace velmo {

inline constexpr std::string_view NOT_ALLOWED_TEXT = "Command {} not allowed by ACL";
inline constexpr std::string_view NOT_FOUND_TEXT = "Command {} not found";
inline constexpr std::string_view WINDOW_NOT_ALLOWED_TEXT = "Window operation {} not allowed by ACL";
inline constexpr std::string_view UNKNOWN_WINDOW_OPERATION_TEXT = "Window operation {} not found";
inline constexpr std::string_view MALFORMED_CALL_TEXT = "Malformed bridge call";
inline constexpr std::string_view COMMAND_FAILED_TEXT = "Command {} failed";


// The message kinds the page's bridge object sends.
inline constexpr std::string_view KIND_INVOKE = "invoke";
inline constexpr std::string_view KIND_WINDOW = "window";

// The calls with large arguments each view has in progress, by view. The event loop's alone.
using LargeCallsInFlight = std::map<std::string, unsigned, std::less<>>;

// The largest arguments text the command accepts.
std::size_t arguments_limit(const CommandEntry& entry);

// Runs one granted command call; nullopt when no command has its name. Called on the
// event-loop thread.
using CommandRunner = std::function<std::optional<Reply>(const Call& call)>;

// What answering a page needs: the grants, the calling window, where long work runs and
// the commands.
struct PageCallRoutes {
    const GrantRegistry& grants;
    Shell& shell;
    Tasks& tasks;
    CommandRunner run_command;
    LargeCallsInFlight& large_calls;
};

// Whether the calling page may use the permission. The document's engine origin must be
// the one its address stands for (a sandboxed document has none of its address's rights);
// one grant must cover the calling document together with the window's top document; and
// the document the bridge object was installed in must be granted as well, so that a
// bridge object kept from a document that has gone acts for neither that document nor its
// successor unless both may.
bool page_allowed(const GrantRegistry& grants, const PageMessage& message, std::string_view permission);

// The whole way of one message: check, read the arguments (only the members the command
// declares), run, answer once. Called on the event-loop thread; large arguments are read on
// a worker and the command runs back on the loop, so that the page's other calls are
// answered meanwhile.
void handle_page_message(const PageMessage& message, const PageCallRoutes& routes, ReplyTo reply);

}  // namespace velmo
