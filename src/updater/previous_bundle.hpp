#pragma once

#include <filesystem>
#include <string_view>

#include "base/translate.hpp"
#include "base/result.hpp"

namespace velmo {

inline constexpr std::string_view RESTART_FAILED_LINE = "restart into the update failed: {}";
inline constexpr std::string_view PREVIOUS_PUT_BACK = N_("{}; the previous version was put back");
inline constexpr std::string_view PREVIOUS_NOT_PUT_BACK = N_("{}; the previous version could not be put back: {}");

// Where an installation keeps the bundle it replaced, beside the install place, until the
// new program has once come as far as its set-up.
std::filesystem::path previous_bundle_path(const std::filesystem::path& install_place);

// Before a restart into the install place: when its program does not start (or is gone,
// after an installation that ended between its two moves) and a previous bundle is kept,
// the previous bundle is put back at the install place. Returns why the program did not
// start, and whether the previous bundle is back, when it did not.
Result<void> fall_back_unless_starting(const std::filesystem::path& install_place, std::string_view version);

// An installation that ended between the two moves of the fallback (where a file system
// cannot exchange two folders) leaves no bundle at the install place, only the previous
// one: that one is moved back. True when the install place holds a bundle afterwards.
bool restore_missing_bundle(const std::filesystem::path& install_place);

// The running program has reached its set-up: the bundle kept for a fallback is no longer
// needed. Does nothing while an installation is under way or when the program is no bundle.
void forget_previous_bundle(const std::filesystem::path& install_place);

// The same for the running program's bundle, when it is one of this application's.
void forget_previous_bundle_of(const std::filesystem::path& program, std::string_view identifier);

}  // namespace velmo
