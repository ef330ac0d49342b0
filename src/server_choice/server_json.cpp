#include "server_choice/server_json.hpp"

#include <nlohmann/json.hpp>

#include "base/utf8.hpp"

namespace velmo {

namespace {

using json = nlohmann::json;

constexpr std::string_view URL_KEY = "url";
constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

// Walks the parse events once, keeping only what decides the record. Duplicate members
// are only visible here: a parsed object keeps one of them silently.
class RecordReader : public nlohmann::json_sax<json> {
public:
    std::optional<std::string> result() const { return broken_ ? std::nullopt : url_; }

    bool null() override { return value(nullptr); }
    bool boolean(bool) override { return value(nullptr); }
    bool number_integer(number_integer_t) override { return value(nullptr); }
    bool number_unsigned(number_unsigned_t) override { return value(nullptr); }
    bool number_float(number_float_t, const string_t&) override { return value(nullptr); }
    bool binary(binary_t&) override { return value(nullptr); }
    bool string(string_t& text) override { return value(&text); }

    bool start_object(std::size_t) override { return open(Kind::object); }
    bool start_array(std::size_t) override { return open(Kind::array); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& name) override {
        if (depth_ != 1 || name != URL_KEY) return true;
        if (seen_url_key_) return stop();
        seen_url_key_ = awaiting_url_ = true;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return stop(); }

private:
    enum class Kind { object, array };

    // Every value; text is set for strings. Only values directly inside the top-level
    // container matter.
    bool value(const string_t* text) {
        if (depth_ == 0) return stop();
        if (depth_ != 1) return true;
        if (kind_ == Kind::object) {
            if (!awaiting_url_) return true;
            awaiting_url_ = false;
        } else if (url_) {
            return stop();  // the array form holds exactly one string
        }
        if (!text) return stop();
        url_ = *text;
        return true;
    }

    bool open(Kind kind) {
        if (depth_ == 0)
            kind_ = kind;
        else if (!value(nullptr))
            return false;
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        return true;
    }
    bool stop() {
        broken_ = true;
        return false;
    }

    Kind kind_ = Kind::object;
    std::size_t depth_ = 0;
    bool seen_url_key_ = false;
    bool awaiting_url_ = false;
    bool broken_ = false;
    std::optional<std::string> url_;
};

bool is_valid_utf8(std::string_view text) { return to_valid_utf8(text) == text; }

}  // namespace

std::optional<std::string> read_server_json(std::string_view text) {
    if (!is_valid_utf8(text) || text.starts_with(UTF8_BOM)) return std::nullopt;
    RecordReader reader;
    // Strict: the whole text must be one JSON value with nothing but whitespace after it.
    if (!json::sax_parse(text.begin(), text.end(), &reader, json::input_format_t::json, true)) return std::nullopt;
    return reader.result();
}

std::string write_server_json(std::string_view url_text) {
    return json{{URL_KEY, url_text}}.dump();
}

}  // namespace velmo
