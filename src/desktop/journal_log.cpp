#include "desktop/journal_log.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo::desktop {
namespace {

// What `journalctl -t` selects by.
constexpr const char* LOG_IDENTIFIER = "velmo";
constexpr const char* IDENTIFIER_FIELD = "SYSLOG_IDENTIFIER";
// The journal's priorities (syslog's levels).
constexpr const char* WARNING_PRIORITY = "4";
constexpr const char* DEBUG_PRIORITY = "7";
constexpr std::size_t MAX_FIELDS = 32;

void write_to_journal(LogLevel level, std::string_view line) {
    const std::string message(line);
    const bool debug = level == LogLevel::debug;
    const std::array<GLogField, 3> fields{{
        {"MESSAGE", message.c_str(), -1},
        {"PRIORITY", debug ? DEBUG_PRIORITY : WARNING_PRIORITY, -1},
        {IDENTIFIER_FIELD, LOG_IDENTIFIER, -1},
    }};
    const auto flags = debug ? G_LOG_LEVEL_DEBUG : G_LOG_LEVEL_WARNING;
    if (g_log_writer_journald(flags, fields.data(), fields.size(), nullptr) != G_LOG_WRITER_HANDLED)
        write_standard_error(line);
}

const char* domain_of(const GLogField* fields, gsize count) {
    for (gsize i = 0; i < count; ++i)
        if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0 && fields[i].length < 0)
            return static_cast<const char*>(fields[i].value);
    return nullptr;
}

// The toolkit's messages go the same way, with the program's identifier added; its debug
// messages only where G_MESSAGES_DEBUG asks for them, as GLib's own writer does.
GLogWriterOutput write_toolkit_message(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    if (g_log_writer_default_would_drop(level, domain_of(fields, count)) != FALSE) return G_LOG_WRITER_HANDLED;
    if (count >= MAX_FIELDS) return g_log_writer_journald(level, fields, count, nullptr);
    std::array<GLogField, MAX_FIELDS> named{};
    std::copy(fields, fields + count, named.begin());
    bool has_identifier = false;
    for (gsize i = 0; i < count; ++i)
        has_identifier = has_identifier || std::strcmp(fields[i].key, IDENTIFIER_FIELD) == 0;
    if (!has_identifier) named[count++] = GLogField{IDENTIFIER_FIELD, LOG_IDENTIFIER, -1};
    if (g_log_writer_journald(level, named.data(), count, nullptr) == G_LOG_WRITER_HANDLED) return G_LOG_WRITER_HANDLED;
    return g_log_writer_standard_streams(level, fields, count, nullptr);
}

}  // namespace

StandardError standard_error_now() {
    if (isatty(STDERR_FILENO) != 0) return StandardError::terminal;
    if (g_log_writer_is_journald(STDERR_FILENO) != FALSE) return StandardError::journal;
    struct stat status {};
    if (fstat(STDERR_FILENO, &status) != 0) return StandardError::nothing;
    if (S_ISFIFO(status.st_mode) || S_ISREG(status.st_mode) || S_ISSOCK(status.st_mode))
        return StandardError::pipe_or_file;
    // A character device that is no terminal: /dev/null, as launchers often leave it.
    return StandardError::nothing;
}

void route_log_lines() {
    if (log_target(standard_error_now()) != LogTarget::journal) return;
    set_log_sink(write_to_journal);
    g_log_set_writer_func(write_toolkit_message, nullptr, nullptr);
}

}  // namespace velmo::desktop
