/*
 * Checks how version texts are parsed and ordered. One sorted list is compared pair by pair, which
 * covers less, equal and greater in both directions, and a table of pairs adds combinations the
 * list does not hold. Two more lists give texts the parser must refuse and must accept. Dropping a
 * leading "v" is tested apart from parsing, because the parser itself refuses "v1.2.3".
 */
#include <gtest/gtest.h>

#include <vector>

#include "updater/semver.hpp"

namespace velmo {
namespace {

// Each version is lower than the next one.
const std::vector<std::string_view> ASCENDING = {
    "0.0.1",
    "0.3.5",
    "0.3.6",
    "0.3.7-0",
    "0.3.7-2",
    "0.3.7-10",
    "0.3.7-alpha",
    "0.3.7-alpha.1",
    "0.3.7-alpha.beta",
    "0.3.7-beta",
    "0.3.7-beta.2",
    "0.3.7-beta.11",
    "0.3.7-rc.1",
    "0.3.7",
    "0.3.7+1",
    "0.3.7+2",
    "0.3.7+10",
    "0.3.7+build",
    "0.3.7+build.1",
    "0.3.10",
    "0.4.0",
    "1.0.0",
    "18446744073709551615.0.0",
};

TEST(SemverTest, OrderingFollowsMajorMinorPatchPreReleaseThenBuild) {
    // The index order stands for the version order: i = 3 ("0.3.7-0") against j = 5 ("0.3.7-10")
    // must be less, and the swapped pair greater. A new entry therefore has to go in at its sorted
    // place.
    for (std::size_t i = 0; i < ASCENDING.size(); ++i) {
        for (std::size_t j = 0; j < ASCENDING.size(); ++j) {
            const auto a = parse_semver(ASCENDING[i]);
            const auto b = parse_semver(ASCENDING[j]);
            ASSERT_TRUE(a.ok()) << a.error();
            ASSERT_TRUE(b.ok()) << b.error();
            EXPECT_EQ(compare_semver(a.value(), b.value()), i <=> j) << ASCENDING[i] << " vs " << ASCENDING[j];
        }
    }
}

TEST(SemverTest, PairsOfVersions) {
    struct Case {
        std::string_view a, b;
        std::strong_ordering want;
    };
    // Build metadata breaks ties here: "+x" lifts rc.1 above the plain rc.1 but not above rc.2.
    // The two long numeric parts do not fit 64 bits, so they must be ordered without converting
    // them to an integer.
    const Case cases[] = {
        {"1.0.0-rc.1+x", "1.0.0", std::strong_ordering::less},
        {"1.0.0-rc.1+x", "1.0.0-rc.1", std::strong_ordering::greater},
        {"1.0.0-rc.1+x", "1.0.0-rc.2", std::strong_ordering::less},
        {"0.3.7-beta.1", "0.3.7", std::strong_ordering::less},
        {"0.3.7+b", "0.3.7+b", std::strong_ordering::equal},
        {"0.3.7-a-b", "0.3.7-a", std::strong_ordering::greater},
        {"0.3.7-99999999999999999999999", "0.3.7-100000000000000000000000", std::strong_ordering::less},
        {"0.3.7-Z", "0.3.7-a", std::strong_ordering::less},  // ASCII order
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compare_semver(parse_semver(c.a).value(), parse_semver(c.b).value()), c.want) << c.a << " vs " << c.b;
    }
}

TEST(SemverTest, ParsingRefusesWhatIsNotASemanticVersion) {
    // The last number is one above the largest 64-bit value, which the sorted list accepts. A
    // leading zero is refused in "-01" but accepted in "+01" below.
    const std::string_view refused[] = {
        "", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "1.2.3-", "1.2.3+", "1.2.3-01", "1.2.3-a..b",
        "1.2.3+a..b", "1.2.3-a_b", "v1.2.3", " 1.2.3", "1.2.3 ", "1.2.x", "-1.2.3", "+1.2.3", "1.2.3-+",
        "18446744073709551616.0.0", "１.2.3",
    };
    for (std::string_view text : refused) EXPECT_FALSE(parse_semver(text).ok()) << text;
    const std::string_view accepted[] = {"0.0.0", "1.2.3-0", "1.2.3+01", "1.2.3-x-y.0+007.z", "1.2.3-rc.1+build.5"};
    for (std::string_view text : accepted) EXPECT_TRUE(parse_semver(text).ok()) << text;
}

TEST(SemverTest, LeadingVCharactersAreDropped) {
    EXPECT_EQ(drop_leading_v("v0.3.7"), "0.3.7");
    EXPECT_EQ(drop_leading_v("vvv0.3.7"), "0.3.7");
    EXPECT_EQ(drop_leading_v("V0.3.7"), "V0.3.7");
    EXPECT_EQ(drop_leading_v("0.3.7v"), "0.3.7v");
}

}  // namespace
}  // namespace velmo
