#pragma once

// The JSON argument kinds of the command table and their decoding from a call's
// arguments object.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "state/command_entry.hpp"
#include "base/result.hpp"

namespace velmo {

inline constexpr std::string_view INVALID_ARGS_TEXT = "invalid args `{}` for command `{}`: {}";
inline constexpr std::string_view MISSING_KEY_REASON = "command {} missing required key {}";
inline constexpr std::string_view EXPECTED_STRING_REASON = "invalid type: {}, expected a string";
inline constexpr std::string_view EXPECTED_U32_REASON = "invalid value: {}, expected an integer from 0 to 4294967295";
inline constexpr std::string_view EXPECTED_BYTES_REASON = "invalid type: {}, expected null or an array of bytes";
inline constexpr std::string_view EXPECTED_BYTE_REASON = "invalid value: {} at index {}, expected an integer from 0 to 255";

// The arguments object of a call from its JSON text, with only the members the command
// declares, an array of bytes kept as bytes (a binary value); nullopt when it is not JSON.
std::optional<nlohmann::json> read_arguments(std::string_view text, std::span<const Parameter> declared);

// Reads one parameter from the arguments object (any JSON value; a value that is not an
// object has no members). The error is the full rejection text of the call.
Result<Argument> decode_argument(const nlohmann::json& args, std::string_view command, const Parameter& parameter);

// Fills the parameters in their declared order; the first that cannot be filled decides.
Result<std::vector<Argument>> decode_arguments(const nlohmann::json& args, std::string_view command,
                                               std::span<const Parameter> parameters);

}  // namespace velmo
