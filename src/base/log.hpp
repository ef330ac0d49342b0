#pragma once

// The client's own lines for whoever looks after it: one line per event, written where an
// administrator can read them. Standard error until the desktop backend installs a sink of
// its own (the journal, when nobody reads standard error).

#include <functional>
#include <string_view>

namespace velmo {

// How the journal ranks a line: a failure or choice worth a look, or a step told only when verbose.
enum class LogLevel { warning, debug };

using LogSink = std::function<void(LogLevel level, std::string_view line)>;

// One line on standard error, where lines go without a sink.
void write_standard_error(std::string_view line);

// Replaces the sink for every thread; an empty one goes back to standard error.
void set_log_sink(LogSink sink);

// Whether the steps of the client's own work (the update checks') are told too.
void set_log_verbose(bool verbose);
bool log_verbose();

// A line that tells of a failure or of something the user chose.
void log_line(std::string_view line);

// A step of the client's own work; dropped unless the run is verbose.
void log_step(std::string_view line);

// Where the lines go when standard error is what the lines meet, by what it is connected to.
enum class StandardError { terminal, journal, pipe_or_file, nothing };
enum class LogTarget { standard_error, journal };
LogTarget log_target(StandardError standard_error);

}  // namespace velmo
