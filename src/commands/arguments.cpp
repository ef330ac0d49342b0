/*
 * Turns a call's JSON text into typed arguments in two stages. First, read_arguments feeds the
 * parser's events to a builder that keeps the declared members and packs arrays of bytes; then
 * decode_arguments checks each declared parameter of the resulting object against its kind. Both
 * stages take a parameter list, and the binary value packed by the first is what the byte decoder
 * of the second accepts directly. A failure in the second stage becomes a text that names the
 * parameter, the command and the reason.
 */
#include "commands/arguments.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "base/placeholders.hpp"

namespace velmo {
namespace {

// How a value that does not fit is named in a rejection.
std::string describe(const nlohmann::json& value) {
    // Strings, arrays and objects are named by kind alone, so the text stays short however large
    // the value is. A binary value reads as an array because the builder makes one out of an array
    // of bytes: [1,2] given for a string is reported as an array.
    switch (value.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return "boolean `" + value.dump() + "`";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
        case nlohmann::json::value_t::number_float: return "floating point `" + value.dump() + "`";
        case nlohmann::json::value_t::string: return "a string";
        case nlohmann::json::value_t::array:
        case nlohmann::json::value_t::binary: return "an array";
        case nlohmann::json::value_t::object: return "an object";
        default: return "a value of another kind";
    }
}

// Only integers written without a decimal point or an exponent keep an integer type.
std::optional<std::uint64_t> as_unsigned(const nlohmann::json& value) {
    // A negative integer has the signed type and one beyond 64 bits is parsed as floating point,
    // so neither gets through.
    if (!value.is_number_unsigned()) return std::nullopt;
    return value.get<std::uint64_t>();
}

Result<Argument> decode_string(const nlohmann::json& value) {
    if (!value.is_string()) return fail(fill_placeholders(EXPECTED_STRING_REASON, {describe(value)}));
    return Argument{value.get<std::string>()};
}

Result<Argument> decode_u32(const nlohmann::json& value) {
    auto number = as_unsigned(value);
    // The bound is checked on the 64-bit number before narrowing: 4294967295 passes, 4294967296 is
    // refused rather than turned into 0.
    if (!number || *number > std::numeric_limits<std::uint32_t>::max()) {
        return fail(fill_placeholders(EXPECTED_U32_REASON, {describe(value)}));
    }
    return Argument{static_cast<std::uint32_t>(*number)};
}

Result<Argument> decode_optional_bytes(const nlohmann::json* value) {
    // An absent member and an explicit null both mean no bytes, which differs from an empty array:
    // that gives an empty sequence.
    if (value == nullptr || value->is_null()) return Argument{std::optional<Bytes>{}};
    if (value->is_binary()) return Argument{std::optional<Bytes>{Bytes(value->get_binary().begin(), value->get_binary().end())}};
    if (!value->is_array()) return fail(fill_placeholders(EXPECTED_BYTES_REASON, {describe(*value)}));
    // Reached for an array that still holds one value per element. The first element outside 0 to
    // 255 decides, so [1,2,300] is refused for 300 at index 2.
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

// Builds the arguments object from the parser's events: members the command does not
// declare are skipped, and an array of bytes is kept as bytes, a byte each, rather than as
// a value each, so that a picture takes its own size in memory.
class ArgumentsBuilder : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit ArgumentsBuilder(std::span<const Parameter> declared) : declared_(declared) {}

    nlohmann::json take() { return std::move(root_); }

    bool null() override { return value(nullptr); }
    bool boolean(bool value) override { return this->value(value); }
    bool number_integer(number_integer_t value) override { return this->value(value); }
    bool number_unsigned(number_unsigned_t value) override {
        // Bytes bypass value() while the array on top is still packed; the first other element
        // goes through value(), which unpacks the array.
        if (skipping_ == 0 && !stack_.empty() && stack_.back().bytes && value <= 255) {
            stack_.back().collected.push_back(static_cast<std::uint8_t>(value));
            return true;
        }
        return this->value(value);
    }
    bool number_float(number_float_t value, const string_t&) override { return this->value(value); }
    bool string(string_t& value) override { return this->value(std::move(value)); }
    bool binary(binary_t& value) override { return this->value(nlohmann::json::binary(std::move(value))); }

    bool start_object(std::size_t) override { return open(nlohmann::json::object()); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(nlohmann::json::array()); }
    bool end_array() override { return close(); }

    bool key(string_t& key) override {
        if (skipping_ > 0) return true;
        // Depth 1 is the arguments object itself, so the keys of nested objects are not compared
        // with the declared ones.
        if (stack_.size() == 1 && !declared(key)) {
            skip_next_ = true;
        }
        key_ = std::move(key);
        return true;
    }

    // Returning false stops the parser, and read_arguments then gives nullopt.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    struct Open {
        nlohmann::json value;
        std::string key;  // its key in the object that holds it
        // An array that has held only bytes so far: they are collected here.
        bool bytes = false;
        std::vector<std::uint8_t> collected;
    };

    bool declared(const std::string& key) const {
        return std::any_of(declared_.begin(), declared_.end(),
                           [&key](const Parameter& parameter) { return parameter.key == key; });
    }

    // An array that turns out not to hold only bytes gets the bytes so far as values.
    static void spell_out(Open& open) {
        if (!open.bytes) return;
        for (auto byte : open.collected) open.value.push_back(byte);
        open.collected.clear();
        open.bytes = false;
    }

    bool value(nlohmann::json value) {
        if (skipping_ > 0) return true;
        // The flag covers just the one value after an undeclared key, so it is cleared as it is
        // read.
        if (std::exchange(skip_next_, false)) return true;
        if (stack_.empty()) {
            root_ = std::move(value);
            return true;
        }
        auto& holder = stack_.back();
        spell_out(holder);
        if (holder.value.is_object()) {
            // A key given twice keeps its last value.
            holder.value[key_] = std::move(value);
        } else {
            holder.value.push_back(std::move(value));
        }
        return true;
    }

    bool open(nlohmann::json value) {
        // An undeclared member that is an object or array is skipped by depth: for [[1]] the count
        // goes to 1, then 2, and is back at 0 after the matching ends, so the next key is read
        // normally.
        if (skipping_ > 0 || std::exchange(skip_next_, false)) {
            ++skipping_;
            return true;
        }
        const bool array = value.is_array();
        // Only a member's own array may be bytes: the arguments object is at the bottom.
        const bool bytes = array && stack_.size() == 1 && stack_.back().value.is_object();
        if (!stack_.empty()) spell_out(stack_.back());
        // The key is stored with the container because keys inside it overwrite key_; close() puts
        // it back before handing the finished value to the holder.
        stack_.push_back(Open{std::move(value), key_, bytes, {}});
        return true;
    }

    bool close() {
        if (skipping_ > 0) {
            --skipping_;
            return true;
        }
        Open done = std::move(stack_.back());
        stack_.pop_back();
        // An empty array directly under the arguments object is still marked as bytes here and
        // becomes an empty binary value.
        nlohmann::json finished = done.bytes ? nlohmann::json::binary(std::move(done.collected)) : std::move(done.value);
        key_ = std::move(done.key);
        return value(std::move(finished));
    }

    std::span<const Parameter> declared_;
    std::vector<Open> stack_;
    nlohmann::json root_;
    std::string key_;
    bool skip_next_ = false;
    // Number of open containers within a skipped member; while it is above 0, no event adds to the
    // result.
    std::size_t skipping_ = 0;
};

}  // namespace

std::optional<nlohmann::json> read_arguments(std::string_view text, std::span<const Parameter> declared) {
    ArgumentsBuilder builder(declared);
    if (!nlohmann::json::sax_parse(text, &builder)) return std::nullopt;
    return builder.take();
}

Result<Argument> decode_argument(const nlohmann::json& args, std::string_view command, const Parameter& parameter) {
    const nlohmann::json* value = member(args, parameter.key);
    // Optional bytes come first because a missing member is no error for them; the other kinds
    // need one.
    Result<Argument> decoded = [&]() -> Result<Argument> {
        if (parameter.kind == ArgumentKind::optional_bytes) return decode_optional_bytes(value);
        if (value == nullptr) return fail(fill_placeholders(MISSING_KEY_REASON, {command, parameter.key}));
        if (parameter.kind == ArgumentKind::string) return decode_string(*value);
        return decode_u32(*value);
    }();
    if (decoded) return decoded;
    // Wraps the bare reason: a missing url for connect yields the parameter and command names
    // followed by "command connect missing required key url".
    return fail(fill_placeholders(INVALID_ARGS_TEXT, {parameter.key, command, decoded.error()}));
}

Result<std::vector<Argument>> decode_arguments(const nlohmann::json& args, std::string_view command,
                                               std::span<const Parameter> parameters) {
    std::vector<Argument> values;
    values.reserve(parameters.size());
    // Values are appended in declared order because the command bodies fetch them by position.
    for (const auto& parameter : parameters) {
        auto value = decode_argument(args, command, parameter);
        if (!value) return fail(value.error());
        values.push_back(std::move(value).value());
    }
    return values;
}

}  // namespace velmo
