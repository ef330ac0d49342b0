#pragma once

#include <filesystem>
#include <string_view>

#include "base/translate.hpp"
#include "base/result.hpp"

namespace velmo {

inline constexpr std::string_view NO_EXTRACT_PATH = N_("Failed to determine updater package extract path.");
inline constexpr std::string_view UPDATES_THROUGH_PACKAGE_MANAGER =
    N_("This copy of Velmo was installed by the system's package manager; updates come through the package "
    "manager.");
inline constexpr std::string_view NOT_A_BUNDLE_COPY =
    N_("This copy of Velmo is not an installed bundle (it runs from a build or a folder of its own), so it does not "
    "update itself.");

// The folder an update replaces: the program's own folder, and only when it is a bundle of
// this application (it holds the bundle marker naming `identifier`). Anything else is never
// swapped: a program in the system's folders (/usr) belongs to the package manager, and one
// anywhere else (a build folder) is nobody's to replace.
Result<std::filesystem::path> install_place_for(const std::filesystem::path& program_path, std::string_view identifier);

// The running program's path, from /proc/self/exe; empty when it cannot be read.
std::filesystem::path running_program_path();

}  // namespace velmo
