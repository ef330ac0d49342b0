/*
 * Tells whether replacing a bundle needs more rights than the user has, and if so runs the
 * bundle's helper through an authorisation program. The archive becomes the child's standard input
 * and a pipe collects its standard error. The parent reads that pipe to its end, then waits for
 * the child, and turns exit status and text into one result.
 */
#include "updater/privileged_install.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/file_io.hpp"
#include "base/translate.hpp"
#include "base/unique_fd.hpp"
#include "base/config.hpp"
#include "updater/privileged_chain.hpp"

extern char** environ;

namespace velmo {

namespace {

constexpr std::size_t MESSAGE_LIMIT = 64 * 1024;
// pkexec: the user dismissed the dialog, or is not authorised.
constexpr int DISMISSED = 126;
constexpr int NOT_AUTHORISED = 127;

std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        auto count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return text;
        // Past the limit the loop still reads but drops the bytes: if it stopped, a talkative
        // child could block on a full pipe and never exit. The size is tested before appending, so
        // the text may pass the limit by less than one buffer.
        if (text.size() < MESSAGE_LIMIT) text.append(buffer, static_cast<std::size_t>(count));
    }
}

std::string last_line(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // With trailing newlines gone, "checking\nbad signature\n" gives "bad signature"; a text of
    // one line is returned whole.
    auto start = text.rfind('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
};

Result<void> outcome(int status, const std::string& errors) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    // These two codes are tested before the error text is looked at, so whatever was printed is
    // replaced by the refusal message. A child ended by a signal is no normal exit and falls
    // through to its last line.
    if (WIFEXITED(status) && (WEXITSTATUS(status) == DISMISSED || WEXITSTATUS(status) == NOT_AUTHORISED)) {
        return fail(translate(AUTHORISATION_REFUSED));
    }
    auto text = last_line(errors);
    return fail(text.empty() ? translate(HELPER_FAILED) : text);
}

}  // namespace

bool needs_privilege(const std::filesystem::path& install_place) {
    std::error_code error;
    auto place = std::filesystem::canonical(install_place, error);
    // A place that cannot be resolved, such as a missing one, counts as needing no privilege.
    if (error) return false;
    return ::access(place.c_str(), W_OK) != 0 || ::access(place.parent_path().c_str(), W_OK) != 0;
}

Result<void> install_with_privilege(const UpdateInfo& update, const ArchiveFile& archive,
                                   std::string_view authorisation_program) {
    std::error_code error;
    auto place = std::filesystem::canonical(update.install_place, error);
    if (error) return fail(error.message());
    // Checked here so that a missing helper is not taken for a refusal, and nothing the
    // user can change is ever run with the administrator's rights.
    if (auto trusted = check_privileged_chain(place); !trusted) return trusted;
    // The helper reads the archive file itself, through a descriptor that cannot write it.
    auto input = archive.open_for_reading();
    if (!input) return fail(input.error());
    int errors[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child; the copy made by dup2 on
    // standard error does not carry the flag and stays open there.
    if (::pipe2(errors, O_CLOEXEC) != 0) return last_os_error();
    UniqueFd errors_read(errors[0]), errors_write(errors[1]);

    SpawnActions spawn;
    posix_spawn_file_actions_adddup2(&spawn.actions, input.value().get(), STDIN_FILENO);
    posix_spawn_file_actions_addopen(&spawn.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&spawn.actions, errors_write.get(), STDERR_FILENO);
    std::vector<std::string> arguments{std::string(authorisation_program), (place / UPDATE_HELPER).string(), place.string(),
                                       update.version, update.signature};
    std::vector<char*> argv;
    // The pointers lead into the strings of `arguments`, which must therefore stay unchanged until
    // the spawn has returned.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    // posix_spawn returns the error number instead of setting errno, and it does not search PATH,
    // so the authorisation program has to be given as a path.
    if (int failed = ::posix_spawn(&child, arguments.front().c_str(), &spawn.actions, nullptr, argv.data(), environ); failed != 0) {
        return fail(os_error_text(failed));
    }
    input.value().reset();
    // While the parent holds a write end, the read below would never see the end of the pipe.
    errors_write.reset();
    auto messages = read_all(errors_read.get());
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return outcome(status, messages);
}

}  // namespace velmo
