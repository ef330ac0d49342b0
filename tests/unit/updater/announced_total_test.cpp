/*
 * Checks which texts announced_total takes as a download's length, with one table of values and
 * wanted results. One leading plus and leading zeros are accepted, while signs alone, spaces,
 * lists and other number forms give no total.
 */
#include <gtest/gtest.h>

#include "updater/download.hpp"

namespace velmo {
namespace {

TEST(ContentLengthTest, OnlyAnUnsignedDecimalThatFits64BitsIsATotal) {
    struct Case {
        std::string_view value;
        std::optional<std::uint64_t> want;
    };
    // 18446744073709551615 is the largest 64-bit value; one more must give no total instead of
    // wrapping round to 0.
    const Case cases[] = {
        {"0", 0},
        {"12", 12},
        {"+12", 12},
        {"0012", 12},
        {"18446744073709551615", 18446744073709551615ull},
        {"18446744073709551616", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"++12", std::nullopt},
        {"-12", std::nullopt},
        {"12abc", std::nullopt},
        {"abc", std::nullopt},
        {"1 2", std::nullopt},
        {"12, 12", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
        {"１２", std::nullopt},  // full-width digits are not visible ASCII
        {"12\x7f", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(announced_total(c.value), c.want) << c.value;
}

}  // namespace
}  // namespace velmo
