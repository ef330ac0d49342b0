#include "commands/arguments.hpp"

#include <limits>

#include "base/placeholders.hpp"

namespace velmo {
namespace {

// How a value that does not fit is named in a rejection.
std::string describe(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return "boolean `" + value.dump() + "`";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
        case nlohmann::json::value_t::number_float: return "floating point `" + value.dump() + "`";
        case nlohmann::json::value_t::string: return "a string";
        case nlohmann::json::value_t::array: return "an array";
        case nlohmann::json::value_t::object: return "an object";
        default: return "a value of another kind";
    }
}

// Only integers written without a decimal point or an exponent keep an integer type.
std::optional<std::uint64_t> as_unsigned(const nlohmann::json& value) {
    if (!value.is_number_unsigned()) return std::nullopt;
    return value.get<std::uint64_t>();
}

Result<Argument> decode_string(const nlohmann::json& value) {
    if (!value.is_string()) return fail(fill_placeholders(EXPECTED_STRING_REASON, {describe(value)}));
    return Argument{value.get<std::string>()};
}

Result<Argument> decode_u32(const nlohmann::json& value) {
    auto number = as_unsigned(value);
    if (!number || *number > std::numeric_limits<std::uint32_t>::max()) {
        return fail(fill_placeholders(EXPECTED_U32_REASON, {describe(value)}));
    }
    return Argument{static_cast<std::uint32_t>(*number)};
}

Result<Argument> decode_optional_bytes(const nlohmann::json* value) {
    if (value == nullptr || value->is_null()) return Argument{std::optional<Bytes>{}};
    if (!value->is_array()) return fail(fill_placeholders(EXPECTED_BYTES_REASON, {describe(*value)}));
    Bytes bytes;
    bytes.reserve(value->size());
    for (std::size_t i = 0; i < value->size(); ++i) {
        const auto& element = (*value)[i];
        auto number = as_unsigned(element);
        if (!number || *number > 255) {
            return fail(fill_placeholders(EXPECTED_BYTE_REASON, {describe(element), std::to_string(i)}));
        }
        bytes.push_back(static_cast<std::uint8_t>(*number));
    }
    return Argument{std::optional<Bytes>{std::move(bytes)}};
}

const nlohmann::json* member(const nlohmann::json& args, std::string_view key) {
    if (!args.is_object()) return nullptr;
    auto found = args.find(key);
    return found == args.end() ? nullptr : &*found;
}

}  // namespace

Result<Argument> decode_argument(const nlohmann::json& args, std::string_view command, const Parameter& parameter) {
    const nlohmann::json* value = member(args, parameter.key);
    Result<Argument> decoded = [&]() -> Result<Argument> {
        if (parameter.kind == ArgumentKind::optional_bytes) return decode_optional_bytes(value);
        if (value == nullptr) return fail(fill_placeholders(MISSING_KEY_REASON, {command, parameter.key}));
        if (parameter.kind == ArgumentKind::string) return decode_string(*value);
        return decode_u32(*value);
    }();
    if (decoded) return decoded;
    return fail(fill_placeholders(INVALID_ARGS_TEXT, {parameter.key, command, decoded.error()}));
}

Result<std::vector<Argument>> decode_arguments(const nlohmann::json& args, std::string_view command,
                                               std::span<const Parameter> parameters) {
    std::vector<Argument> values;
    values.reserve(parameters.size());
    for (const auto& parameter : parameters) {
        auto value = decode_argument(args, command, parameter);
        if (!value) return fail(value.error());
        values.push_back(std::move(value).value());
    }
    return values;
}

}  // namespace velmo
