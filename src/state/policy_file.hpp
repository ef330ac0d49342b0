#pragma once

// The system-wide policy file that administrators deploy with their configuration tools.

#include <filesystem>
#include <string>
#include <string_view>

#include "state/app.hpp"

namespace velmo {

// Root-owned and the same for every user of the machine.
inline constexpr std::string_view POLICY_FILE = "/etc/velmo/policies.json";
// The journal's line for a policy file that cannot be used: its path and why.
inline constexpr std::string_view POLICY_IGNORED_LINE = "the policy file {} is ignored: {}";

// The policy a file's text fixes, or why the text does not follow the format. Unknown
// members are refused: a misspelt name would otherwise fix nothing without a word.
Result<Policy> read_policy(std::string_view text);

// The policy the file fixes; an absent file is the empty policy.
Result<Policy> load_policy(const std::filesystem::path& path);

// The same for the administrator's file, which with the authority files it names must be
// the administrator's alone: whoever else could change one could give every user of the
// computer a server or an authority of their choosing.
Result<Policy> load_administrators_policy(const std::filesystem::path& path);

// The policy in force as administrators write it, members in the file's order.
std::string policy_json(const Policy& policy);

// What `velmo --policies` prints: the policy in force, or why there is none.
std::string describe_policy_file(const std::filesystem::path& path, const Result<Policy>& loaded);

}  // namespace velmo
