#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gtk/first_pages.hpp"

namespace velmo::gtk {
namespace {

using ::testing::ElementsAre;

// What the first pages asked for, in order: "load <label> <url>", "appear <label>", "work".
class FirstPagesTest : public ::testing::Test {
protected:
    void turn_the_loop() {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }

    std::vector<std::string> done;
    FirstPages pages{{
        .load = [this](const std::string& label, const std::string& url) { done.push_back("load " + label + " " + url); },
        .appear = [this](const std::string& label) { done.push_back("appear " + label); },
    }};
};

// Without a window to be seen, a hidden window's load waits only for the current turn of the
// loop; work nobody waits for comes after the held loads, and later loads are not held.
TEST_F(FirstPagesTest, HeldLoadsGoFirstThenTheWaitingWork) {
    pages.after_first_pages([this] { done.push_back("work"); });
    EXPECT_TRUE(pages.hold_load("main", "https://chat.example/"));
    EXPECT_EQ(pages.held_url("main"), "https://chat.example/");
    EXPECT_TRUE(done.empty());

    turn_the_loop();
    EXPECT_THAT(done, ElementsAre("load main https://chat.example/", "work"));
    EXPECT_EQ(pages.held_url("main"), std::nullopt);
    EXPECT_FALSE(pages.hold_load("other", "https://chat.example/other"));
    pages.after_first_pages([this] { done.push_back("later work"); });
    EXPECT_EQ(done.back(), "later work");
}

// Showing or navigating a held window takes its address: it is never loaded twice.
TEST_F(FirstPagesTest, AReleasedWindowIsNotLoadedAgain) {
    ASSERT_TRUE(pages.hold_load("main", "https://chat.example/"));
    ASSERT_TRUE(pages.hold_load("side", "https://chat.example/side"));
    EXPECT_EQ(pages.release("main"), "https://chat.example/");
    EXPECT_EQ(pages.release("main"), std::nullopt);
    pages.forget("side");
    turn_the_loop();
    EXPECT_TRUE(done.empty());
}

}  // namespace
}  // namespace velmo::gtk
