/*
 * Finds out whether a program can run here by starting it with --version in a forked child and
 * judging what comes back. Two pipes carry its output and errors, and a third reports a failure to
 * launch. The parent drains the first two until they close, then collects the exit status, both
 * under one deadline. The result is then judged in order: no answer, launch failure, signal, exit
 * status, and last the version printed.
 */
#include "updater/start_probe.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/file_io.hpp"
#include "base/placeholders.hpp"
#include "base/translate.hpp"
#include "base/unique_fd.hpp"

namespace velmo {

namespace {

// Checked before a chunk is added, so a text can exceed it by up to one read buffer less a byte.
constexpr std::size_t OUTPUT_LIMIT = 16 * 1024;
constexpr int CANNOT_EXEC = 127;

// What the program may rely on: no display, no session, no variables of the user's.
constexpr const char* MINIMAL_ENVIRONMENT[] = {"PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8", nullptr};

using Clock = std::chrono::steady_clock;

std::string first_line(const std::string& text) {
    auto line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// Trailing newlines and spaces go first, otherwise a text ending in a newline would give an empty
// last line.
std::string last_line(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    auto start = text.rfind('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

// "velmo v0.3.7" matches version "0.3.7": the last word is taken and its leading "v" dropped. An
// empty version matches nothing.
bool ends_with_version(const std::string& line, std::string_view version) {
    auto start = line.rfind(' ');
    std::string_view last = start == std::string::npos ? std::string_view(line) : std::string_view(line).substr(start + 1);
    while (last.starts_with('v')) last.remove_prefix(1);
    return !version.empty() && last == version;
}

// Reads both pipes until they close or the deadline passes; false on the deadline.
bool read_until_closed(int output, int errors, std::string& out, std::string& err, Clock::time_point deadline) {
    pollfd fds[2] = {{output, POLLIN, 0}, {errors, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open = 2;
    while (open > 0) {
        // Recomputed on every round, so interrupted calls and slow output cannot stretch the
        // deadline. Less than a millisecond left counts as zero.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        int ready = ::poll(fds, 2, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return false;
        for (int i = 0; i < 2; ++i) {
            // poll ignores negative descriptors, which is how a closed pipe is taken out of the
            // set below. Hang-ups and errors also arrive in revents, and the read then tells the
            // end.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            auto count = ::read(fds[i].fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) continue;
            // Both the end of the pipe and a read error finish this stream.
            if (count <= 0) {
                fds[i].fd = -1;
                --open;
            } else if (sinks[i]->size() < OUTPUT_LIMIT) {
                // Output beyond the limit is still read but dropped, as a full pipe would block
                // the program until the deadline.
                sinks[i]->append(buffer, static_cast<std::size_t>(count));
            }
        }
    }
    return true;
}

// Waits for the child until the deadline; nothing when it is still running.
std::optional<int> wait_until(pid_t child, Clock::time_point deadline) {
    // Closed pipes do not prove that the program has ended, so its status is polled every 10 ms
    // instead of blocking past the deadline.
    for (;;) {
        int status = 0;
        pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) return status;
        if (done < 0 && errno != EINTR) return std::nullopt;
        if (Clock::now() >= deadline) return std::nullopt;
        ::usleep(10'000);
    }
}

[[noreturn]] void run_child(const std::filesystem::path& program, int output, int errors, int report,
                            const std::optional<ProbeUser>& user) {
    ::setpgid(0, 0);
    int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // dup2 leaves the copies without the close-on-exec flag, so these three stay open in the
    // program while the pipe ends themselves close.
    if (null < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 ||
        ::dup2(errors, STDERR_FILENO) < 0) {
        ::_exit(CANNOT_EXEC);
    }
    // The order matters: groups and gid can only be changed while the process still has its
    // privileges, so the uid goes last. Setting real, effective and saved ids leaves no way back.
    if (user && (::setgroups(0, nullptr) != 0 || ::setresgid(user->gid, user->gid, user->gid) != 0 ||
                 ::setresuid(user->uid, user->uid, user->uid) != 0)) {
        int error = errno;
        (void)!::write(report, &error, sizeof error);
        ::_exit(CANNOT_EXEC);
    }
    const char* argv[] = {program.c_str(), "--version", nullptr};
    ::execve(program.c_str(), const_cast<char* const*>(argv), const_cast<char* const*>(MINIMAL_ENVIRONMENT));
    // Reached only when execve failed, since a successful call does not return.
    int error = errno;
    (void)!::write(report, &error, sizeof error);
    ::_exit(CANNOT_EXEC);
}

}  // namespace

Result<void> probe_program_start(const std::filesystem::path& program, std::string_view version,
                                 std::optional<ProbeUser> user, std::chrono::milliseconds limit) {
    auto not_starting = [](std::string_view reason) { return fail(fill_placeholders(translate(DOES_NOT_START), {reason})); };
    int output[2], errors[2], report[2];
    if (::pipe2(output, O_CLOEXEC) != 0) return last_os_error();
    // Each pair gets its owners at once, so a later early return closes it.
    UniqueFd output_read(output[0]), output_write(output[1]);
    if (::pipe2(errors, O_CLOEXEC) != 0) return last_os_error();
    UniqueFd errors_read(errors[0]), errors_write(errors[1]);
    // Closed by a successful exec; carries errno when the exec itself failed.
    if (::pipe2(report, O_CLOEXEC) != 0) return last_os_error();
    UniqueFd report_read(report[0]), report_write(report[1]);

    const pid_t child = ::fork();
    if (child < 0) return last_os_error();
    if (child == 0) run_child(program, output_write.get(), errors_write.get(), report_write.get(), user);
    // The parent has to close its own write ends, or the pipes would never report their end and
    // every probe would run into the deadline.
    output_write.reset();
    errors_write.reset();
    report_write.reset();

    const auto deadline = Clock::now() + limit;
    std::string out, err;
    const bool closed = read_until_closed(output_read.get(), errors_read.get(), out, err, deadline);
    auto status = closed ? wait_until(child, deadline) : std::nullopt;
    // Also taken when waiting failed. The child is killed as a group and by itself, since it may
    // not have set up its group yet, and then reaped so that no zombie stays.
    if (!status) {
        // The program and whatever it started.
        ::kill(-child, SIGKILL);
        ::kill(child, SIGKILL);
        int ignored = 0;
        while (::waitpid(child, &ignored, 0) < 0 && errno == EINTR) {
        }
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
        return not_starting(fill_placeholders(translate(PROBE_NO_ANSWER), {std::to_string(seconds)}));
    }
    int exec_error = 0;
    // Read before the exit status, because a failed launch also exits with 127 and the errno says
    // more. After a successful exec the pipe is closed and the read returns 0.
    if (::read(report_read.get(), &exec_error, sizeof exec_error) == sizeof exec_error) {
        return not_starting(fill_placeholders(translate(PROBE_CANNOT_RUN), {os_error_text(exec_error)}));
    }
    if (WIFSIGNALED(*status)) {
        return not_starting(fill_placeholders(translate(PROBE_SIGNAL), {std::to_string(WTERMSIG(*status))}));
    }
    if (WEXITSTATUS(*status) != 0) {
        // The loader's complaint about a missing library is the reason worth telling.
        auto reason = fill_placeholders(translate(PROBE_EXIT_STATUS), {std::to_string(WEXITSTATUS(*status))});
        // Only the last line of the error output is added, and nothing when that output is blank.
        if (auto said = last_line(err); !said.empty()) reason += ": " + said;
        return not_starting(reason);
    }
    const auto line = first_line(out);
    if (!ends_with_version(line, version)) {
        return not_starting(fill_placeholders(translate(PROBE_WRONG_VERSION), {line, version}));
    }
    return {};
}

}  // namespace velmo
