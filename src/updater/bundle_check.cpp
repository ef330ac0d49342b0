/*
 * Decides whether a folder is a bundle of this application and which version it is, from its JSON
 * marker file. The other two checks build on bundle_version: one compares a bundle with the
 * announced version, the other an announced version with the installed bundle. A marker that is
 * missing, malformed or for another identifier gives nothing rather than an error of its own.
 */
#include "updater/bundle_check.hpp"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "base/file_io.hpp"
#include "base/placeholders.hpp"
#include "base/translate.hpp"
#include "updater/bundle_marker.hpp"
#include "updater/semver.hpp"

namespace velmo {

namespace {

constexpr std::size_t MARKER_LIMIT = 64 * 1024;

// Links are not followed: a bundle's own files are what gets installed.
bool is_plain_file(const std::filesystem::path& path, mode_t wanted_bits) {
    // With wanted_bits 0 any regular file passes; with S_IXUSR its owner must also be allowed to
    // execute it.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & wanted_bits) == wanted_bits;
}

std::optional<std::string> string_member(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    // A member of another type counts as missing, so {"version": 2} names no version.
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

std::optional<std::string> bundle_version(const std::filesystem::path& bundle, std::string_view identifier) {
    auto marker = bundle / BUNDLE_MARKER_FILE;
    if (!is_plain_file(marker, 0)) return std::nullopt;
    auto text = read_file(marker, MARKER_LIMIT);
    if (!text) return std::nullopt;
    // With exceptions turned off, broken JSON gives a discarded value, which fails the is_object
    // test below.
    auto json = nlohmann::json::parse(*text, nullptr, false);
    // An absent identifier is an empty optional, which differs from every string and so is refused
    // too.
    if (!json.is_object() || string_member(json, "identifier") != identifier) return std::nullopt;
    return string_member(json, "version");
}

Result<void> check_bundle(const std::filesystem::path& bundle, std::string_view identifier,
                          std::string_view version) {
    auto found = bundle_version(bundle, identifier);
    if (!found || !is_plain_file(bundle / BUNDLE_PROGRAM, S_IXUSR)) return fail(translate(NOT_A_BUNDLE));
    // The texts must match exactly: "v1.4.0" and "1.4.0" count as different here, unlike in
    // check_newer_than_installed.
    if (*found != version) return fail(fill_placeholders(translate(BUNDLE_VERSION_DIFFERS), {*found, version}));
    return {};
}

Result<void> check_newer_than_installed(const std::filesystem::path& bundle, std::string_view identifier,
                                        std::string_view version) {
    const auto installed = bundle_version(bundle, identifier);
    if (!installed) return fail(translate(NOT_A_BUNDLE));
    auto wanted = parse_semver(drop_leading_v(version));
    // An announced version that cannot be parsed is an error, whereas an unreadable installed one
    // lets the update through.
    if (!wanted) return fail(wanted.error());
    auto have = parse_semver(drop_leading_v(*installed));
    // A marker that names no semantic version is older than any release.
    if (have && compare_semver(wanted.value(), have.value()) <= 0) {
        return fail(fill_placeholders(translate(NOT_NEWER_THAN_INSTALLED), {version, *installed}));
    }
    return {};
}

}  // namespace velmo
