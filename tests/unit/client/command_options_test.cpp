/*
 * Checks which command line options answer by themselves and which let the start go on. An answer
 * carries the exit status and the text to print; an empty result means the program continues, also
 * after an unknown option.
 */
#include <gtest/gtest.h>

#include "base/config.hpp"
#include "base/log.hpp"
#include "client/command_options.hpp"

namespace velmo {
namespace {

TEST(CommandOptionsTest, VersionPrintsTheProductAndVersionAndEndsTheStart) {
    const auto answer = answer_command_options(app_config(), {"version"});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->exit_status, 0);
    EXPECT_EQ(answer->output, std::string(app_config().product_name) + " " + std::string(app_config().version) + "\n");
}

TEST(CommandOptionsTest, WithoutAnAnsweringOptionTheStartGoesOn) {
    EXPECT_FALSE(answer_command_options(app_config(), {}));
    EXPECT_FALSE(answer_command_options(app_config(), {"unheard-of"}));
}

TEST(CommandOptionsTest, VerboseTellsTheStepsAndTheStartGoesOn) {
    // The verbose setting outlives the call that sets it, so the test requires it to be off first
    // and switches it off again at the end for the tests that follow.
    ASSERT_FALSE(log_verbose());
    EXPECT_FALSE(answer_command_options(app_config(), {"verbose"}));
    EXPECT_TRUE(log_verbose());
    set_log_verbose(false);
}

// Names are kept without leading dashes. The inner loop starts after i, so each pair is compared
// once.
TEST(CommandOptionsTest, EveryOptionIsDescribedAndNamedOnce) {
    const auto options = command_options();
    for (std::size_t i = 0; i < options.size(); ++i) {
        EXPECT_FALSE(options[i].description.empty()) << options[i].name;
        EXPECT_FALSE(options[i].name.starts_with("-")) << options[i].name;
        for (std::size_t j = i + 1; j < options.size(); ++j) EXPECT_NE(options[i].name, options[j].name);
    }
}

}  // namespace
}  // namespace velmo
