/*
 * Decides whether the running program sits in a bundle that an update may replace. The program's
 * path gives its folder, and the marker file in that folder must name the expected identifier. The
 * path's position in the system only chooses which refusal the user reads.
 */
#include "updater/install_place.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/translate.hpp"
#include "updater/bundle_marker.hpp"

namespace velmo {

namespace {

using json = nlohmann::json;

// The marker is a few dozen bytes; anything far larger is not one.
constexpr std::streamsize MAX_MARKER_SIZE = 64 * 1024;

bool marker_names(const std::filesystem::path& marker, std::string_view identifier) {
    std::ifstream in(marker, std::ios::binary);
    if (!in) return false;
    // One byte more than the limit is asked for: a file of 65536 bytes passes, while one of 65537
    // or more is refused without reading the rest.
    std::string text(MAX_MARKER_SIZE + 1, '\0');
    in.read(text.data(), MAX_MARKER_SIZE + 1);
    if (in.gcount() > MAX_MARKER_SIZE) return false;
    text.resize(static_cast<std::size_t>(in.gcount()));
    // Exceptions are off, so malformed text gives a discarded value, which is not an object and
    // fails the next test.
    const json record = json::parse(text, nullptr, false);
    if (!record.is_object()) return false;
    const auto found = record.find("identifier");
    return found != record.end() && found->is_string() && found->get<std::string>() == identifier;
}

// Programs the system's packages put in place.
bool in_system_folders(const std::filesystem::path& program_path) {
    // "/usr/bin/app" splits into "/", "usr", "bin", "app", so the second element decides;
    // "/opt/usr/app" does not match.
    const auto first = program_path.begin();
    if (first == program_path.end()) return false;
    const auto second = std::next(first);
    return second != program_path.end() && *second == "usr";
}

}  // namespace

Result<std::filesystem::path> install_place_for(const std::filesystem::path& program_path,
                                                std::string_view identifier) {
    const std::filesystem::path folder = program_path.parent_path();
    std::error_code error;
    if (!program_path.is_absolute() || folder.empty() || !std::filesystem::is_directory(folder, error))
        return fail(translate(NO_EXTRACT_PATH));
    // The marker is tested first, so a marked bundle below /usr is still accepted.
    if (!marker_names(folder / BUNDLE_MARKER_FILE, identifier))
        return fail(translate(in_system_folders(program_path) ? UPDATES_THROUGH_PACKAGE_MANAGER : NOT_A_BUNDLE_COPY));
    return folder;
}

std::filesystem::path running_program_path() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

}  // namespace velmo
