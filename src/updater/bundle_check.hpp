#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/translate.hpp"
#include "base/result.hpp"

namespace velmo {

// The program at the root of a bundle.
inline constexpr std::string_view BUNDLE_PROGRAM = "velmo";

inline constexpr std::string_view NOT_A_BUNDLE = N_("The update archive holds no application bundle");
// A server that labelled an older build as newer would otherwise install it at every start.
inline constexpr std::string_view BUNDLE_VERSION_DIFFERS =
    N_("The update archive holds version {} but the update endpoint announced version {}");

inline constexpr std::string_view NOT_NEWER_THAN_INSTALLED =
    N_("The update's version {} is not newer than the installed version {}");

// The version named by the bundle's marker when it carries the identifier; nothing when
// the folder is no bundle of this application.
std::optional<std::string> bundle_version(const std::filesystem::path& bundle, std::string_view identifier);

// The folder is a bundle of this application with an executable program and the version.
Result<void> check_bundle(const std::filesystem::path& bundle, std::string_view identifier,
                          std::string_view version);

}  // namespace velmo

namespace velmo {

// The version is a semantic version greater than the one the installed bundle's marker names.
Result<void> check_newer_than_installed(const std::filesystem::path& bundle, std::string_view identifier,
                                        std::string_view version);

}  // namespace velmo
