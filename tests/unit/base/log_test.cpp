/*
 * Checks where log lines go for each kind of standard error, and which lines are told at all. The
 * second test captures lines through a sink instead of reading real output.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/log.hpp"

namespace velmo {
namespace {

// Lines are lost only where standard error has no reader; those go to the journal.
TEST(LogTest, LinesGoToTheJournalOnlyWhereStandardErrorHasNoReader) {
    const std::pair<StandardError, LogTarget> cases[] = {
        {StandardError::terminal, LogTarget::standard_error},
        {StandardError::pipe_or_file, LogTarget::standard_error},
        {StandardError::journal, LogTarget::journal},
        {StandardError::nothing, LogTarget::journal},
    };
    for (const auto& [standard_error, want] : cases) EXPECT_EQ(log_target(standard_error), want);
}

TEST(LogTest, StepsAreToldOnlyInAVerboseRun) {
    std::vector<std::pair<LogLevel, std::string>> lines;
    // The sink refers to the local vector, so it has to be replaced before the test returns.
    set_log_sink([&lines](LogLevel level, std::string_view line) { lines.emplace_back(level, line); });
    log_line("a failure");
    log_step("a quiet step");
    set_log_verbose(true);
    log_step("a told step");
    // Verbosity and sink are set outside any object of this test, so both are put back before the
    // comparison.
    set_log_verbose(false);
    set_log_sink({});
    EXPECT_EQ(lines, (std::vector<std::pair<LogLevel, std::string>>{{LogLevel::warning, "a failure"},
                                                                     {LogLevel::debug, "a told step"}}));
}

}  // namespace
}  // namespace velmo
