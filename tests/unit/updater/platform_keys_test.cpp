/*
 * Checks the names under which a client looks for its platform in a manifest. The key ending in
 * -bundle comes first and the plain one second, and the failure text lists the keys in that order.
 * A second group checks how processor names reported by a system are turned into the names used in
 * those keys.
 */
#include <gtest/gtest.h>

#include "updater/platform_keys.hpp"
#include "updater/update_check.hpp"

namespace velmo {
namespace {

TEST(PlatformKeysTest, TheBundleKeyIsTriedBeforeThePlainOne) {
    struct Case {
        std::string_view arch;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"x86_64", {"linux-x86_64-bundle", "linux-x86_64"}},
        {"x86", {"linux-x86-bundle", "linux-x86"}},
        {"arm", {"linux-arm-bundle", "linux-arm"}},
        {"aarch64", {"linux-aarch64-bundle", "linux-aarch64"}},
    };
    for (const Case& c : cases) EXPECT_EQ(platform_keys("linux", c.arch), c.want) << c.arch;
}

TEST(PlatformKeysTest, ThisBuildUsesItsOwnProcessor) {
#if defined(__x86_64__)
    EXPECT_EQ(build_arch(), "x86_64");
#endif
    // Without arguments the keys must be those of linux and the processor of this build, whichever
    // it is.
    EXPECT_EQ(platform_keys(), platform_keys("linux", build_arch()));
}

TEST(PlatformKeysTest, TheFallbackFailureListsTheTriedKeys) {
    EXPECT_EQ(no_fallback_platform(platform_keys("linux", "x86_64")),
              "None of the fallback platforms `[\"linux-x86_64-bundle\", \"linux-x86_64\"]` were found in the "
              "response `platforms` object");
}

}  // namespace
}  // namespace velmo

namespace velmo {
namespace {

TEST(ClientArchTest, SystemProcessorNamesMapToTheKeysNames) {
    // Several spellings share one name, such as armv7l and armhf for arm. A name with no mapping,
    // here riscv64, comes back unchanged.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"x86_64", "x86_64"}, {"amd64", "x86_64"}, {"i686", "x86"}, {"i386", "x86"},  {"armv7l", "arm"},
        {"armv6l", "arm"},    {"armhf", "arm"},    {"arm64", "aarch64"}, {"aarch64", "aarch64"}, {"riscv64", "riscv64"},
    };
    for (const auto& [name, want] : cases) EXPECT_EQ(client_arch(name), want) << name;
}

}  // namespace
}  // namespace velmo
