// Installs an update with an administrator's rights, started through the authorisation
// program by a client that may not write its bundle's folder. It trusts nothing the user
// could have changed: it installs only into the bundle it lies in, only when that bundle and
// the folders above it are the administrator's alone, only a version newer than the
// installed one, and only an archive that passes the check against the key compiled into
// this program.
//
//   velmo-update-helper INSTALL_PLACE VERSION SIGNATURE < ARCHIVE

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "base/config.hpp"
#include "base/file_io.hpp"
#include "base/placeholders.hpp"
#include "updater/archive_writer.hpp"
#include "updater/bundle_check.hpp"
#include "updater/privileged_chain.hpp"
#include "updater/bundle_swap.hpp"
#include "updater/signature.hpp"

namespace {

constexpr const char* USAGE = "usage: velmo-update-helper INSTALL_PLACE VERSION SIGNATURE < ARCHIVE";
constexpr std::string_view OTHER_PLACE = "The update helper installs only into its own folder {}";

// The new program is tried with the rights of the user who asked for the install (the
// authorisation program names them), never with the administrator's.
velmo::ProbeUser asking_user() {
    constexpr uid_t NOBODY = 65534;
    velmo::ProbeUser user{NOBODY, NOBODY};
    const char* named = std::getenv("PKEXEC_UID");
    if (named == nullptr) return user;
    char* end = nullptr;
    errno = 0;
    const unsigned long uid = std::strtoul(named, &end, 10);
    if (errno != 0 || end == named || *end != '\0' || uid == 0) return user;
    const passwd* entry = ::getpwuid(static_cast<uid_t>(uid));
    if (entry == nullptr) return user;
    return {entry->pw_uid, entry->pw_gid};
}

int failed(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return 1;
}

// The bundle this helper lies in; the only place it ever installs into.
velmo::Result<std::filesystem::path> own_place(const char* given) {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return velmo::fail(error.message());
    const auto place = program.parent_path();
    const auto named = std::filesystem::canonical(given, error);
    if (error || named != place) return velmo::fail(velmo::fill_placeholders(OTHER_PLACE, {place.string()}));
    return place;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return failed(USAGE);
    // Whatever the administrator's umask, the installed bundle is readable by its users.
    ::umask(022);
    const auto& config = velmo::app_config();
    auto place = own_place(argv[1]);
    if (!place) return failed(place.error());
    auto folder = velmo::open_privileged_chain(place.value());
    if (!folder) return failed(folder.error());
    if (auto newer = velmo::check_newer_than_installed(place.value(), config.identifier, argv[2]); !newer) {
        return failed(newer.error());
    }
    // The archive is copied into a file only the administrator can reach before it is
    // checked: the client's file stays the user's to change.
    auto archive = velmo::copy_into_archive_file(STDIN_FILENO, folder.value().get());
    if (!archive) return failed(archive.error());
    velmo::UpdateInfo update{.version = argv[2], .signature = argv[3], .install_place = place.value(),
                             .public_key = std::string(config.updater_public_key)};
    if (auto verified = velmo::verify_update_signature(update, archive.value()); !verified) return failed(verified.error());
    auto installed =
        velmo::install_bundle({update.install_place, config.identifier, update.version, asking_user(), folder.value().get()},
                              archive.value());
    if (!installed) return failed(installed.error());
    return 0;
}
