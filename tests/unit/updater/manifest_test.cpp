/*
 * Checks the reading of update manifests and of the date format they use. One table holds texts
 * that must be refused, each with a part of the error it must cause. The tests after it read good
 * manifests and compare the fields, including which members are left unread. The last table tries
 * is_rfc3339_date_time directly.
 */
#include <gtest/gtest.h>

#include "updater/manifest.hpp"
#include "updater/rfc3339.hpp"

namespace velmo {
namespace {

// A complete platform entry, for the cases where the fault or the point lies outside the entry.
constexpr std::string_view ENTRY = R"({"url": "https://example.com/a.tar.gz", "signature": "c2ln"})";

std::string with_platforms(std::string_view platforms) {
    // The argument is pasted in as raw JSON and not checked, so a case can pass an array or repeat
    // a key, which a JSON library's object could not hold.
    return R"({"version": "0.3.7", "platforms": )" + std::string(platforms) + "}";
}

struct Case {
    std::string name;
    std::string text;
    std::string want_error;  // a part of the failure text; empty: read
};

TEST(ManifestTest, UnusableManifestsAreRefused) {
    // Several cases fix rules that are easy to lose. `name` is another spelling of `version`, so
    // having both is a duplicate even though the keys differ. Duplicates are refused among unknown
    // members too. A broken entry for darwin refuses the whole manifest, whatever platform the
    // client runs on. A relative URL is refused both in an entry and at the top level.
    const Case cases[] = {
        {"empty", "", "parse error"},
        {"not JSON", "version: 0.3.7", "parse error"},
        {"an array", R"(["0.3.7"])", "not a JSON object"},
        {"text after the object", R"({"version": "0.3.7"} {})", "parse error"},
        {"invalid UTF-8", "{\"version\": \"0.3.7\", \"notes\": \"\xff\"}", "parse error"},
        {"no version", R"({"notes": "x"})", "missing field `version`"},
        {"version a number", R"({"version": 7})", "invalid type for `version`"},
        {"version not semantic", R"({"version": "0.3"})", "Invalid version \"0.3\""},
        {"version twice", R"({"version": "0.3.7", "version": "0.3.8"})", "duplicate field `version`"},
        {"version and name", R"({"version": "0.3.7", "name": "0.3.8"})", "duplicate field `name`"},
        {"unknown member twice", R"({"version": "0.3.7", "x": 1, "x": 2})", "duplicate field `x`"},
        {"platforms twice", R"({"version": "0.3.7", "platforms": {}, "platforms": {}})", "duplicate field"},
        {"platform key twice",
         with_platforms("{\"linux-x86_64\": " + std::string(ENTRY) + ", \"linux-x86_64\": " + std::string(ENTRY) + "}"),
         "duplicate field `linux-x86_64`"},
        {"entry member twice",
         with_platforms(R"({"linux-x86_64": {"url": "https://a/x", "url": "https://a/y", "signature": "s"}})"),
         "duplicate field `url`"},
        {"entry without signature", with_platforms(R"({"linux-x86_64": {"url": "https://a/x"}})"),
         "missing field `signature`"},
        {"entry without url", with_platforms(R"({"linux-x86_64": {"signature": "s"}})"), "missing field `url`"},
        {"entry of another platform broken", with_platforms(R"({"darwin-x86_64": {"signature": "s"}})"),
         "missing field `url`"},
        {"entry a string", with_platforms(R"({"linux-x86_64": "https://a/x"})"), "invalid type"},
        {"relative archive URL", with_platforms(R"({"linux-x86_64": {"url": "/a.tar.gz", "signature": "s"}})"),
         "invalid archive URL"},
        {"platforms an array", with_platforms("[]"), "invalid type for `platforms`"},
        {"pub_date not RFC 3339", R"({"version": "0.3.7", "pub_date": "yesterday"})", "invalid `pub_date`"},
        {"pub_date without offset", R"({"version": "0.3.7", "pub_date": "2024-05-01T12:00:00"})", "invalid `pub_date`"},
        {"notes a number", R"({"version": "0.3.7", "notes": 1})", "invalid type for `notes`"},
        {"top-level url relative", R"({"version": "0.3.7", "url": "a.tar.gz"})", "invalid archive URL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto manifest = read_manifest(c.text);
        ASSERT_FALSE(manifest.ok());
        // Only a part of the error is compared, so the JSON parser may add its own details, such
        // as a position, without breaking the test.
        EXPECT_NE(manifest.error().find(c.want_error), std::string::npos) << manifest.error();
    }
}

TEST(ManifestTest, FullManifestIsRead) {
    // The top-level url and signature are both invalid on purpose: since platforms are present,
    // they must neither fail the manifest nor be kept. The unknown members, one inside the entry
    // and one outside, are ignored as well.
    const auto manifest = read_manifest(R"({
        "version": "vv0.3.7-beta.1+b5", "notes": "Fixes", "pub_date": "2024-05-01T12:30:00.5+02:00",
        "platforms": {"linux-x86_64": {"url": "https://example.com/a.tar.gz", "signature": "c2ln", "size": 3}},
        "url": "not even a URL", "signature": 5, "unknown": {"x": [1, 2]}
    })");
    ASSERT_TRUE(manifest.ok()) << manifest.error();
    const Manifest& m = manifest.value();
    // Both leading v's are gone, while the pre-release and build parts stay in the text.
    EXPECT_EQ(m.version, "0.3.7-beta.1+b5");
    // The pre-release is split at its dots, and the build part b5 is not in it.
    EXPECT_EQ(m.semver.pre_release, (std::vector<std::string>{"beta", "1"}));
    EXPECT_EQ(m.notes, "Fixes");
    // The date is kept as it was written, with its fraction and offset, not converted.
    EXPECT_EQ(m.pub_date, "2024-05-01T12:30:00.5+02:00");
    ASSERT_TRUE(m.platforms);
    EXPECT_EQ(m.platforms->at("linux-x86_64").url, "https://example.com/a.tar.gz");
    EXPECT_EQ(m.platforms->at("linux-x86_64").signature, "c2ln");
    // With platforms the top-level archive is not read at all.
    EXPECT_EQ(m.url, std::nullopt);
    EXPECT_EQ(m.signature, std::nullopt);
}

TEST(ManifestTest, NameStandsForVersionAndTopLevelArchiveIsKeptWithoutPlatforms) {
    const auto manifest = read_manifest(R"({"name": "v0.3.7", "url": "https://example.com/a.tar.gz"})");
    ASSERT_TRUE(manifest.ok()) << manifest.error();
    EXPECT_EQ(manifest.value().version, "0.3.7");
    EXPECT_EQ(manifest.value().platforms, std::nullopt);
    EXPECT_EQ(manifest.value().url, "https://example.com/a.tar.gz");
    // A top-level url without a signature is still read; the signature is simply empty.
    EXPECT_EQ(manifest.value().signature, std::nullopt);
}

TEST(ManifestTest, SameKeyAtDifferentDepthsIsNoDuplicate) {
    // Both entries have a url and a signature. Keys are compared only within one object, so these
    // repeats are fine.
    const auto manifest = read_manifest(
        with_platforms("{\"linux-x86_64\": " + std::string(ENTRY) + ", \"linux-aarch64\": " + std::string(ENTRY) + "}"));
    ASSERT_TRUE(manifest.ok()) << manifest.error();
    EXPECT_EQ(manifest.value().platforms->size(), 2u);
}

TEST(Rfc3339Test, DateTimes) {
    struct Row {
        std::string_view text;
        bool valid;
    };
    // 2000 is a leap year because 400 divides it, while 1900 is not, since 100 divides it and 400
    // does not. Second 60 is allowed as a leap second and 61 is not. A small t or z is accepted,
    // but a space in place of the T is refused, and so are a dot without digits and an offset hour
    // of one digit or of 24.
    const Row rows[] = {
        {"2024-05-01T12:30:00Z", true},
        {"2024-05-01t12:30:00z", true},
        {"2024-05-01T12:30:00.123456789-07:30", true},
        {"2024-02-29T00:00:00Z", true},
        {"2000-02-29T00:00:00Z", true},
        {"2016-12-31T23:59:60Z", true},
        {"1900-02-29T00:00:00Z", false},
        {"2023-02-29T00:00:00Z", false},
        {"2024-04-31T00:00:00Z", false},
        {"2024-13-01T00:00:00Z", false},
        {"2024-00-01T00:00:00Z", false},
        {"2024-05-01T24:00:00Z", false},
        {"2024-05-01T12:60:00Z", false},
        {"2024-05-01T12:30:61Z", false},
        {"2024-05-01T12:30:00.Z", false},
        {"2024-05-01T12:30:00+2:00", false},
        {"2024-05-01T12:30:00+24:00", false},
        {"2024-05-01 12:30:00Z", false},
        {"2024-05-01", false},
        {"2024-05-01T12:30Z", false},
        {"2024-05-01T12:30:00Z ", false},
        {"", false},
    };
    for (const Row& row : rows) EXPECT_EQ(is_rfc3339_date_time(row.text), row.valid) << row.text;
}

}  // namespace
}  // namespace velmo
