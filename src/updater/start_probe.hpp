#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/result.hpp"
#include "base/translate.hpp"

namespace velmo {

inline constexpr std::string_view DOES_NOT_START = N_("The update does not start on this computer: {}");
inline constexpr std::string_view PROBE_NO_ANSWER = N_("it gave no answer within {} seconds");
inline constexpr std::string_view PROBE_WRONG_VERSION = N_("it reports \"{}\" instead of version {}");
inline constexpr std::string_view PROBE_EXIT_STATUS = N_("it ended with status {}");
inline constexpr std::string_view PROBE_SIGNAL = N_("it was ended by signal {}");
inline constexpr std::string_view PROBE_CANNOT_RUN = N_("it cannot be run: {}");

// A program is asked for its version once before it replaces the running one.
inline constexpr auto START_PROBE_LIMIT = std::chrono::seconds(15);

// Whose rights the program runs with; nothing: this process's own.
struct ProbeUser {
    uid_t uid = 0;
    gid_t gid = 0;
};

// Runs `program --version` with a minimal environment and no input, bounded in time, and
// requires its first line to end in the version. A program built for other libraries or
// another processor fails here, with the loader's or the system's reason in the text.
Result<void> probe_program_start(const std::filesystem::path& program, std::string_view version,
                                 std::optional<ProbeUser> user = std::nullopt,
                                 std::chrono::milliseconds limit = START_PROBE_LIMIT);

}  // namespace velmo
