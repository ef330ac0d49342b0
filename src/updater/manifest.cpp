/*
 * Turns the text of an update manifest into a checked Manifest. The text is parsed twice: an event
 * pass finds syntax errors and repeated keys, then a second pass builds the tree that the read
 * functions take their members from. Version, notes and date come first, then the platforms, and
 * the top-level archive is read only when there are no platforms. The first failure ends the
 * reading and is passed up as the result.
 */
#include "updater/manifest.hpp"

#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/translate.hpp"
#include "updater/rfc3339.hpp"
#include "url/url.hpp"

namespace velmo {

namespace {

using json = nlohmann::json;

constexpr std::string_view NOT_AN_OBJECT = N_("the update manifest is not a JSON object");
constexpr std::string_view MISSING_VERSION = N_("missing field `version` in the update manifest");

// A parsed object keeps one of two equal keys silently, so they are looked for in the parse
// events; the same pass reports the reader's own text for malformed JSON.
class DuplicateFinder : public nlohmann::json_sax<json> {
public:
    const std::optional<std::string>& failure() const { return failure_; }

    // Returning true keeps the parse going. Scalars and arrays have no keys of their own, so these
    // events leave the sets alone.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }

    // Each object gets a fresh set, so a key may recur in siblings or at another depth:
    // {"a":{"url":1},"b":{"url":2}} passes.
    bool start_object(std::size_t) override {
        keys_.emplace_back();
        return true;
    }
    bool end_object() override {
        keys_.pop_back();
        return true;
    }
    bool key(string_t& name) override {
        // "name" is another spelling of "version" at the top.
        const std::string& counted = keys_.size() == 1 && name == "name" ? std::string("version") : name;
        // The insertion reports false when the key is already in the innermost object's set. With
        // {"name":"1.0","version":"1.1"} the first key is counted as "version", so the second one
        // fails, and returning false makes sax_parse stop and return false.
        if (keys_.back().insert(counted).second) return true;
        failure_ = "duplicate field `" + name + "` in the update manifest";
        return false;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        failure_ = error.what();
        return false;
    }

private:
    // One set for each object still open, the innermost last; a key event comes only between
    // start_object and end_object, so back() has a set to return.
    std::vector<std::set<std::string>> keys_;
    // Filled just before a handler returns false, so it explains why the parse stopped.
    std::optional<std::string> failure_;
};

Error wrong_type(std::string_view name, std::string_view type) {
    return fail("invalid type for `" + std::string(name) + "` in the update manifest, expected " + std::string(type));
}

// A member that may be absent (or null); present, it must be a string.
Result<std::optional<std::string>> optional_string(const json& object, std::string_view name) {
    const auto member = object.find(name);
    if (member == object.end() || member->is_null()) return std::optional<std::string>();
    if (!member->is_string()) return wrong_type(name, "a string");
    return std::optional(member->get<std::string>());
}

// Null counts as absent here too: "url": null is reported as a missing field, a number as a wrong
// type. The text in `where` ends the message and tells the user which part of the manifest lacks
// the field.
Result<std::string> required_string(const json& object, std::string_view name, std::string_view where) {
    auto value = optional_string(object, name);
    if (!value) return fail(value.error());
    if (!value.value()) return fail("missing field `" + std::string(name) + "` in " + std::string(where));
    return std::move(*value.value());
}

// The parse is only a check; the text is returned as it was written, not in a form rebuilt from
// the parsed parts.
Result<std::string> absolute_url(std::string text) {
    auto parsed = url::parse(text);
    if (!parsed) return fail("invalid archive URL \"" + text + "\": " + parsed.error());
    return text;
}

Result<PlatformEntry> read_platform(const std::string& key, const json& entry) {
    if (!entry.is_object()) return wrong_type("platforms." + key, "an object");
    const std::string where = "the platform entry `" + key + "`";
    auto url = required_string(entry, "url", where);
    if (!url) return fail(url.error());
    auto checked = absolute_url(std::move(url).value());
    if (!checked) return fail(checked.error());
    auto signature = required_string(entry, "signature", where);
    if (!signature) return fail(signature.error());
    return PlatformEntry{std::move(checked).value(), std::move(signature).value()};
}

// No member and null give an empty optional, but "platforms": {} gives an empty map. The
// difference matters to read_manifest, which then does not look at the top-level archive.
Result<std::optional<std::map<std::string, PlatformEntry>>> read_platforms(const json& manifest) {
    using Platforms = std::optional<std::map<std::string, PlatformEntry>>;
    const auto member = manifest.find("platforms");
    if (member == manifest.end() || member->is_null()) return Platforms();
    if (!member->is_object()) return wrong_type("platforms", "an object");
    std::map<std::string, PlatformEntry> platforms;
    // One bad entry refuses the whole manifest, even when it belongs to a platform other than the
    // one running.
    for (const auto& [key, entry] : member->items()) {
        auto read = read_platform(key, entry);
        if (!read) return fail(read.error());
        platforms.emplace(key, std::move(read).value());
    }
    return Platforms(std::move(platforms));
}

Result<void> read_version(const json& manifest, Manifest& out) {
    // The key's presence decides, not its value: "version": null is still read as "version" and
    // ends as a missing field.
    const bool named = !manifest.contains("version") && manifest.contains("name");
    auto version = optional_string(manifest, named ? "name" : "version");
    if (!version) return fail(version.error());
    if (!version.value()) return fail(translate(MISSING_VERSION));
    // The prefix goes before parsing, so "v1.2.3" is stored as "1.2.3" and the text and the parsed
    // version agree.
    out.version = std::string(drop_leading_v(*version.value()));
    auto parsed = parse_semver(out.version);
    if (!parsed) return fail(parsed.error());
    out.semver = std::move(parsed).value();
    return {};
}

Result<void> read_dates_and_notes(const json& manifest, Manifest& out) {
    auto notes = optional_string(manifest, "notes");
    if (!notes) return fail(notes.error());
    out.notes = std::move(notes).value();
    auto pub_date = optional_string(manifest, "pub_date");
    if (!pub_date) return fail(pub_date.error());
    // The date is checked but stays text; an absent or null one passes.
    if (pub_date.value() && !is_rfc3339_date_time(*pub_date.value()))
        return fail("invalid `pub_date` in the update manifest: \"" + *pub_date.value() + "\" is not an RFC 3339 date-time");
    out.pub_date = std::move(pub_date).value();
    return {};
}

// The top-level archive only matters without "platforms"; its absence is decided by the check.
Result<void> read_top_level_archive(const json& manifest, Manifest& out) {
    auto url = optional_string(manifest, "url");
    if (!url) return fail(url.error());
    // Without an address there is nothing to check, and out.url stays empty without an error.
    if (url.value()) {
        auto checked = absolute_url(std::move(*url.value()));
        if (!checked) return fail(checked.error());
        out.url = std::move(checked).value();
    }
    auto signature = optional_string(manifest, "signature");
    if (!signature) return fail(signature.error());
    out.signature = std::move(signature).value();
    return {};
}

}  // namespace

Result<Manifest> read_manifest(std::string_view text) {
    DuplicateFinder finder;
    // The last argument is strict mode: anything but whitespace after the JSON value is an error.
    if (!json::sax_parse(text.begin(), text.end(), &finder, json::input_format_t::json, true))
        return fail(finder.failure().value_or("the update manifest is not valid JSON"));
    // Syntax errors have been reported by now. A valid value of another kind, such as [] or 5,
    // gets through the first pass and is refused by the object test.
    const json manifest = json::parse(text.begin(), text.end(), nullptr, false);
    if (!manifest.is_object()) return fail(translate(NOT_AN_OBJECT));

    Manifest out;
    if (auto read = read_version(manifest, out); !read) return fail(read.error());
    if (auto read = read_dates_and_notes(manifest, out); !read) return fail(read.error());
    auto platforms = read_platforms(manifest);
    if (!platforms) return fail(platforms.error());
    out.platforms = std::move(platforms).value();
    if (!out.platforms) {
        if (auto read = read_top_level_archive(manifest, out); !read) return fail(read.error());
    }
    return out;
}

}  // namespace velmo
