/*
 * Checks that the script built for a marker holds it as an escaped JavaScript string and assigns
 * it to the page's dataset.
 */
#include <gtest/gtest.h>

#include "webkitgtk/page_hooks.hpp"

namespace velmo::webkitgtk {
namespace {

// The marker reaches the page as a JavaScript string, whatever it holds.
TEST(TitlebarMarkerTest, TheMarkerIsAQuotedStringInTheScript) {
    const struct {
        const char* marker;
        const char* literal;
    } cases[] = {
        {"hidden-inset", R"(var marker = "hidden-inset";)"},
        {R"(a"b\c)", R"(var marker = "a\"b\\c";)"},
        {"two\nlines", R"(var marker = "two\nlines";)"},
    };
    for (const auto& c : cases) {
        const std::string script = titlebar_marker_script(c.marker);
        EXPECT_NE(script.find(c.literal), std::string::npos) << script;
        // The search is case-sensitive, so the variable marker doesn't match; only an upper-case
        // MARKER left in the script would.
        EXPECT_EQ(script.find("MARKER"), std::string::npos);
        EXPECT_NE(script.find("dataset.desktopTitlebar = marker"), std::string::npos);
    }
}

}  // namespace
}  // namespace velmo::webkitgtk
