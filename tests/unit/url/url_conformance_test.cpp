// Runs the URL Standard's conformance data from web-platform-tests (tests/data/url).
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "url/url.hpp"

namespace {

using nlohmann::json;

// Text mode could translate line ends, so the bytes are read as they are. A file that can't be
// opened gives an empty string, on which json::parse throws, so missing data fails the tests
// instead of passing them unnoticed.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool is_high_surrogate(unsigned value) { return value >= 0xD800 && value <= 0xDBFF; }
bool is_low_surrogate(unsigned value) { return value >= 0xDC00 && value <= 0xDFFF; }

// The caller checks with is_unicode_escape first; std::stoul throws if no hex digit follows the
// 'u'.
unsigned escape_value(const std::string& text, std::size_t at) {
    // at points at a backslash followed by 'u' and four hex digits.
    return static_cast<unsigned>(std::stoul(text.substr(at + 2, 4), nullptr, 16));
}

// The size check comes first, so an index beyond the end, such as i + 6 after a final escape,
// gives false without reading the text.
bool is_unicode_escape(const std::string& text, std::size_t at) {
    return at + 6 <= text.size() && text[at] == '\\' && text[at + 1] == 'u';
}

// The data holds lone surrogates, which a JSON reader for UTF-8 rejects; a
// browser reads each of them as U+FFFD before the parser sees the text.
std::string replace_lone_surrogates(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        if (!is_unicode_escape(text, i)) {
            out.append(text, i, 2);
            ++i;
            continue;
        }
        const unsigned value = escape_value(text, i);
        if (is_high_surrogate(value) && is_unicode_escape(text, i + 6) &&
            is_low_surrogate(escape_value(text, i + 6))) {
            out.append(text, i, 12);
            i += 11;
        } else if (is_high_surrogate(value) || is_low_surrogate(value)) {
            // The replacement is itself a JSON escape, which the JSON reader decodes later. Only
            // this one escape is consumed, so whatever follows a lone high surrogate is judged by
            // itself.
            out += "\\uFFFD";
            i += 5;
        } else {
            out.append(text, i, 6);
            i += 5;
        }
    }
    return out;
}

json load_cases() {
    const std::string text = read_file(std::string(VELMO_TEST_DATA_DIR) + "/url/urltestdata.json");
    return json::parse(replace_lone_surrogates(text));
}

std::string describe(const json& test) {
    std::string base = test["base"].is_null() ? "no base" : "base <" + test["base"].get<std::string>() + ">";
    return "input <" + test["input"].get<std::string>() + "> with " + base;
}

TEST(UrlConformance, EveryCaseOfTheDataParsesAsExpected) {
    const json cases = load_cases();
    ASSERT_TRUE(cases.is_array());
    // Without this flag an array holding no objects would pass with nothing tested.
    bool any_case = false;
    for (const json& test : cases) {
        if (!test.is_object()) continue;
        any_case = true;
        SCOPED_TRACE(describe(test));

        // Declared outside the if, because the parse below takes a pointer to it.
        std::optional<velmo::url::Url> base;
        if (!test["base"].is_null()) {
            auto parsed_base = velmo::url::parse(test["base"].get<std::string>());
            ASSERT_TRUE(parsed_base.ok()) << parsed_base.error();
            base = parsed_base.value();
        }
        const auto result =
            velmo::url::parse(test["input"].get<std::string>(), base ? &*base : nullptr);

        // A case without "failure" counts as one that must parse. The message calls value() only
        // when the expectation fails, which is when a URL exists.
        if (test.value("failure", false)) {
            EXPECT_FALSE(result.ok()) << "parsed as " << result.value().href();
            continue;
        }
        ASSERT_TRUE(result.ok()) << result.error();
        const velmo::url::Url& url = result.value();
        EXPECT_EQ(url.href(), test["href"]);
        if (test.contains("origin")) {
            EXPECT_EQ(url.origin(), test["origin"]);
        }
        EXPECT_EQ(url.protocol(), test["protocol"]);
        EXPECT_EQ(url.username(), test["username"]);
        EXPECT_EQ(url.password(), test["password"]);
        EXPECT_EQ(url.host(), test["host"]);
        EXPECT_EQ(url.hostname(), test["hostname"]);
        EXPECT_EQ(url.port(), test["port"]);
        EXPECT_EQ(url.pathname(), test["pathname"]);
        EXPECT_EQ(url.search(), test["search"]);
        EXPECT_EQ(url.hash(), test["hash"]);
    }
    EXPECT_TRUE(any_case);
}

// A serialised URL parses back to itself.
TEST(UrlConformance, EverySerialisationParsesBackToItself) {
    const json cases = load_cases();
    for (const json& test : cases) {
        // The is_object test has to come first, since value() throws on JSON that isn't an object.
        if (!test.is_object() || test.value("failure", false)) continue;
        const std::string href = test["href"];
        SCOPED_TRACE(href);
        const auto reparsed = velmo::url::parse(href);
        ASSERT_TRUE(reparsed.ok()) << reparsed.error();
        EXPECT_EQ(reparsed.value().href(), href);
    }
}

}  // namespace
