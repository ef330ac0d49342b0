/*
 * Checks URL parsing, origin comparison, form encoding and the treatment of malformed or very
 * large input with hand-written cases. Inputs meant to be valid go through a helper that records a
 * failure and still returns a URL, while tests that expect a refusal call parse directly and look
 * at its result. Strings with raw bytes are written as escapes, so the expected output can be
 * compared byte by byte.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "url/url.hpp"

namespace {

using velmo::url::parse;

// Uses EXPECT because gtest's ASSERT macros return without a value and so don't compile in a
// function that returns one. After a failure the caller gets the URL "invalid:" and the test runs
// on.
velmo::url::Url parsed(const std::string& text) {
    auto result = parse(text);
    EXPECT_TRUE(result.ok()) << text << ": " << result.error();
    return result.ok() ? result.value() : parse("invalid:").value();
}

struct OriginCase {
    std::string a;
    std::string b;
    bool same;
};

TEST(SameOrigin, ComparesSchemeHostAndPortOfTupleOrigins) {
    const std::vector<OriginCase> cases = {
        {"https://example.com/a?b#c", "https://example.com/channels/me", true},
        {"https://example.com:443/", "https://EXAMPLE.com", true},
        {"https://user:pw@example.com/", "https://example.com/", true},
        {"https://bücher.example/", "https://xn--bcher-kva.example/", true},
        {"http://[0::1]/", "http://[::1]:80/", true},
        {"blob:https://example.com/uuid", "https://example.com/", true},
        {"https://example.com/", "http://example.com/", false},
        {"https://example.com/", "https://example.com:8443/", false},
        {"https://example.com/", "https://www.example.com/", false},
        {"blob:ftp://example.com/uuid", "ftp://example.com/", false},
        // Opaque origins equal nothing, not even themselves.
        {"data:text/plain,x", "data:text/plain,x", false},
        {"file:///tmp/a", "file:///tmp/a", false},
        {"velmo://auth?code=1", "velmo://auth?code=1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(velmo::url::same_origin(parsed(c.a), parsed(c.b)), c.same) << c.a << " vs " << c.b;
        // Swapped arguments must give the same answer.
        EXPECT_EQ(velmo::url::same_origin(parsed(c.b), parsed(c.a)), c.same) << c.b << " vs " << c.a;
    }
}

TEST(Parse, ResolvesServerPathsAndReadsAppLinks) {
    const auto server = parsed("https://chat.example:8443/");
    // The leading slash replaces the whole path of the base, while scheme, host and port 8443
    // carry over.
    const auto landing = parse("/channels/me", &server);
    ASSERT_TRUE(landing.ok());
    EXPECT_EQ(landing.value().href(), "https://chat.example:8443/channels/me");
    EXPECT_TRUE(velmo::url::same_origin(landing.value(), server));

    const auto link = parsed("velmo://auth?code=a%20b&state=xyz");
    EXPECT_EQ(link.scheme(), "velmo");
    EXPECT_EQ(link.hostname(), "auth");
    EXPECT_FALSE(link.is_special());
    EXPECT_EQ(link.origin(), "null");
    // The query comes without its '?', otherwise the first name below would be "?code". It's also
    // still encoded: a%20b becomes "a b" only in the form parser.
    ASSERT_TRUE(link.query().has_value());
    EXPECT_EQ(velmo::url::parse_form_urlencoded(*link.query()),
              (velmo::url::NameValueList{{"code", "a b"}, {"state", "xyz"}}));
}

TEST(Parse, FailureNamesTheProblem) {
    // The first two have no scheme and no base to resolve against. The rest break on a space in
    // the host, a port above 65535, a second "::" in an IPv6 address, and credentials without a
    // host.
    for (const char* input : {"", "no scheme", "https://exa mple.com", "https://example.com:99999",
                              "http://[1::2::3]/", "https://user@/"}) {
        const auto result = parse(input);
        ASSERT_FALSE(result.ok()) << input;
        EXPECT_FALSE(result.error().empty()) << input;
    }
    EXPECT_EQ(parse("https://example.com:99999").error(), "port out of range");
}

TEST(FormUrlencoded, ParsesPairsTheWayBrowsersDo) {
    using List = velmo::url::NameValueList;
    struct Case {
        std::string input;
        List pairs;
    };
    // Empty pieces between '&' are dropped, and only the first '=' splits a pair. '+' turns into a
    // space before percent-decoding, so %2B stays a plus. Incomplete escapes such as %zz and %4
    // are kept literally, and the stray byte %FF decodes to U+FFFD, the bytes EF BF BD.
    const std::vector<Case> cases = {
        {"a=b&c=d", {{"a", "b"}, {"c", "d"}}},
        {"a+b=c%20d", {{"a b", "c d"}}},
        {"&&a&&", {{"a", ""}}},
        {"=x&y=", {{"", "x"}, {"y", ""}}},
        {"a=b=c", {{"a", "b=c"}}},
        {"%zz=%4&%41=%2B", {{"%zz", "%4"}, {"A", "+"}}},
        {"%FF=%C3%A9", {{"\xEF\xBF\xBD", "\xC3\xA9"}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(velmo::url::parse_form_urlencoded(c.input), c.pairs) << c.input;
    }
}

TEST(FormUrlencoded, SerialisesWithItsOwnEncodeSetAndRoundTrips) {
    // The pair of two empty strings survives the round trip because it's written as a lone "=",
    // which isn't an empty piece.
    const velmo::url::NameValueList pairs = {
        {"a b", "x&y=z"}, {"\xC3\xA9", "+~*-._!'()"}, {"", ""}, {"state", "Az09"}};
    const std::string text = velmo::url::serialize_form_urlencoded(pairs);
    EXPECT_EQ(text, "a+b=x%26y%3Dz&%C3%A9=%2B%7E*-._%21%27%28%29&=&state=Az09");
    EXPECT_EQ(velmo::url::parse_form_urlencoded(text), pairs);
    // Kept out of the round trip above: the invalid byte is replaced while serialising, so parsing
    // would not give it back.
    EXPECT_EQ(velmo::url::serialize_form_urlencoded({{"\xFF", "a"}}), "%EF%BF%BD=a");
}

TEST(BadInput, InvalidUtf8IsReadAsReplacementCharacters) {
    // The unfinished sequence C3 yields one replacement and leaves the '#' to start the fragment.
    // ED A0 80, a surrogate in UTF-8 form, yields three, one for each byte.
    EXPECT_EQ(parsed("https://example.com/\xFF?\xC3#\xED\xA0\x80").href(),
              "https://example.com/%EF%BF%BD?%EF%BF%BD#%EF%BF%BD%EF%BF%BD%EF%BF%BD");
    EXPECT_FALSE(parse("https://exa\xFFmple.com/").ok());
    // An escape already in the path stays as written and isn't decoded or checked as UTF-8.
    EXPECT_EQ(parsed("https://example.com/%FF").pathname(), "/%FF");
}

TEST(BadInput, NulBytesAreTrimmedEncodedOrRefused) {
    using namespace std::string_literals;
    // The s suffix keeps the length; as plain C strings these inputs would end at the first NUL.
    EXPECT_EQ(parsed("\0https://example.com/\0"s).href(), "https://example.com/");
    EXPECT_EQ(parsed("https://example.com/a\0b?c\0d#e\0f"s).href(),
              "https://example.com/a%00b?c%00d#e%00f");
    EXPECT_FALSE(parse("https://exa\0mple.com/"s).ok());
    EXPECT_FALSE(parse("https://exa%00mple.com/"s).ok());
}

TEST(BadInput, MegabyteInputsParseOrFailWithoutThrowing) {
    const std::size_t megabyte = 1 << 20;
    std::string repeated_dots;
    for (std::size_t i = 0; i < megabyte / 3; ++i) repeated_dots += "../";

    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 generator(7);
    std::string noise(megabyte, '\0');
    for (char& c : noise) c = static_cast<char>(generator());

    const std::vector<std::string> inputs = {
        "https://example.com/" + std::string(megabyte, 'a'),
        "https://example.com/" + repeated_dots + "x",
        "file:///C:/" + repeated_dots,
        "https://" + std::string(megabyte, '@') + "example.com",
        "https://" + std::string(megabyte, '[') + "]",
        "http://[" + std::string(megabyte, ':') + "]",
        "https://" + std::string(megabyte / 2, '1') + ".1",
        "https://" + std::string(megabyte / 2, '\xC3') + std::string(megabyte / 2, '\xBC') + ".example",
        "a:" + std::string(megabyte, ' ') + "?",
        noise,
        "https://example.com/" + noise,
    };
    for (const auto& input : inputs) {
        // Either outcome is accepted here; href() is called only on success, so that serialising
        // is exercised too.
        EXPECT_NO_THROW({
            const auto result = parse(input);
            if (result.ok()) (void)result.value().href();
        });
    }
    // ".." at the root has nowhere to climb, so 349525 of them still leave just "x".
    EXPECT_EQ(parse("https://example.com/" + repeated_dots + "x").value().href(), "https://example.com/x");
    EXPECT_EQ(parse("a:" + std::string(megabyte, ' ') + "?").value().href(), "a:?");
}

TEST(BadInput, OnlyHostsThatNeedIdnaProcessingHaveALengthLimit) {
    std::string long_ascii;
    // The literal is split after \xBC because the 'c' of "cher" would otherwise be read as another
    // hex digit of the escape.
    std::string long_international;
    while (long_ascii.size() < 20000) long_ascii += "label.";
    while (long_international.size() < 20000) long_international += "b\xC3\xBC" "cher.";
    EXPECT_TRUE(parse("https://" + long_ascii + "example/").ok());
    EXPECT_FALSE(parse("https://" + long_international + "example/").ok());
    // The same label in a short host parses, so it's the length that makes the host above fail.
    EXPECT_EQ(parse("https://b\xC3\xBC" "cher.example/").value().hostname(), "xn--bcher-kva.example");
}

}  // namespace
