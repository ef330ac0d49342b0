/*
 * Checks the cutting of notification texts and the repair of malformed UTF-8 with tables of inputs
 * and expected results. Lengths are counted in Unicode scalar values, not bytes or visible
 * characters, and a byte that belongs to no valid sequence counts as one. Shortening keeps such
 * bytes as they are; with_replacement_characters swaps them for U+FFFD.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/shorten_text.hpp"
#include "presenting/notifications.hpp"

namespace velmo {
namespace {

// Counts pieces, not bytes: 120 times a two-byte character gives 240 bytes.
std::string repeat(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

struct ShortenCase {
    const char* name;
    std::string text;
    std::size_t limit;
    std::string expected;
};

// The ellipsis comes on top of the limit, so a title of 121 letters becomes 120 letters and the
// ellipsis. In the mixed case limit 4 keeps 1 + 2 + 3 + 4 = 10 bytes and drops the z. With limit 3
// the second e loses its combining mark, which is a scalar value of its own.
TEST(ShortenText, CutsAfterTheLimitCountedInScalarValues) {
    const std::string ellipsis = "\u2026";
    const ShortenCase cases[] = {
        {"empty", "", TITLE_LIMIT, ""},
        {"title at the limit", repeat("a", 120), TITLE_LIMIT, repeat("a", 120)},
        {"title one over", repeat("a", 121), TITLE_LIMIT, repeat("a", 120) + ellipsis},
        {"body at the limit", repeat("b", 300), BODY_LIMIT, repeat("b", 300)},
        {"body one over", repeat("b", 301), BODY_LIMIT, repeat("b", 300) + ellipsis},
        {"two-byte characters", repeat("\u00e9", 200), TITLE_LIMIT, repeat("\u00e9", 120) + ellipsis},
        {"two-byte characters at the limit", repeat("\u00e9", 120), TITLE_LIMIT, repeat("\u00e9", 120)},
        {"three-byte characters", repeat("\u20ac", 121), TITLE_LIMIT, repeat("\u20ac", 120) + ellipsis},
        {"four-byte characters", repeat("\U0001F600", 301), BODY_LIMIT, repeat("\U0001F600", 300) + ellipsis},
        {"mixed widths cut between characters", "a\u00e9\u20ac\U0001F600z", 4, "a\u00e9\u20ac\U0001F600" + ellipsis},
        {"combining mark counts on its own", "e\u0301e\u0301", 3, "e\u0301e" + ellipsis},
        {"limit zero", "abc", 0, ellipsis},
    };
    for (const auto& c : cases) EXPECT_EQ(shorten_text(c.text, c.limit), c.expected) << c.name;
}

// The surrogate's three bytes count as three characters, so limit 1 keeps only the first byte. The
// cut-off sequence after "ab" counts as two more: limit 2 drops it, limit 10 keeps it unchanged.
TEST(ShortenText, MalformedBytesCountAsOneCharacterEachAndAreKept) {
    const std::string ellipsis = "\u2026";
    const ShortenCase cases[] = {
        {"stray bytes", repeat("\xff", 130), TITLE_LIMIT, repeat("\xff", 120) + ellipsis},
        {"lone continuation bytes", repeat("\x80", 5), 3, repeat("\x80", 3) + ellipsis},
        {"sequence cut off at the end", "ab\xe2\x82", 2, "ab" + ellipsis},
        {"sequence cut off at the end kept", "ab\xe2\x82", 10, "ab\xe2\x82"},
        {"overlong form", "\xc0\xaf" "x", 2, "\xc0\xaf" + ellipsis},
        {"surrogate", "\xed\xa0\x80", 1, "\xed" + ellipsis},
    };
    for (const auto& c : cases) EXPECT_EQ(shorten_text(c.text, c.limit), c.expected) << c.name;
}

TEST(WithReplacementCharacters, ReplacesEachMalformedByteAndKeepsTheRest) {
    // The literal is split after \xff because b is a hex digit and would otherwise be read as part
    // of the escape.
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"/home/u/.cache/chat.velmo.client/a.png", "/home/u/.cache/chat.velmo.client/a.png"},
        {"caf\u00e9/\U0001F600", "caf\u00e9/\U0001F600"},
        {"a\xff" "b", "a\uFFFD" "b"},
        {"\xc0\xaf", "\uFFFD\uFFFD"},
        {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"end\xe2\x82", "end\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(with_replacement_characters(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace velmo
