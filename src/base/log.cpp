#include "base/log.hpp"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace velmo {
namespace {

std::mutex sink_mutex;
LogSink installed_sink;
std::atomic<bool> verbose_run{false};

void deliver(LogLevel level, std::string_view line) {
    LogSink sink;
    {
        std::lock_guard lock(sink_mutex);
        sink = installed_sink;
    }
    if (sink) {
        sink(level, line);
    } else {
        write_standard_error(line);
    }
}

}  // namespace

void write_standard_error(std::string_view line) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void set_log_sink(LogSink sink) {
    std::lock_guard lock(sink_mutex);
    installed_sink = std::move(sink);
}

void set_log_verbose(bool verbose) { verbose_run = verbose; }

bool log_verbose() { return verbose_run; }

void log_line(std::string_view line) { deliver(LogLevel::warning, line); }

void log_step(std::string_view line) {
    if (verbose_run) deliver(LogLevel::debug, line);
}

// A terminal or a pipe has a reader (the user, a test, a service manager's logger); a file is
// kept. Only lines that would be lost go to the journal: standard error closed, or /dev/null
// as a launcher leaves it. Lines already bound for the journal are given the program's
// identifier there.
LogTarget log_target(StandardError standard_error) {
    switch (standard_error) {
        case StandardError::terminal:
        case StandardError::pipe_or_file: return LogTarget::standard_error;
        case StandardError::journal:
        case StandardError::nothing: return LogTarget::journal;
    }
    return LogTarget::standard_error;
}

}  // namespace velmo
