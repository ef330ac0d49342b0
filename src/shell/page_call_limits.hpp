#pragma once

// What a page's call may carry. The core refuses what goes beyond; an engine's page end may
// refuse the same before the call leaves the web process, with the same texts, so that a
// flood never reaches the UI process.

#include <cstddef>
#include <string_view>

namespace velmo {

inline constexpr std::string_view ARGUMENTS_TOO_LARGE_TEXT = "The arguments of command {} are too large";
inline constexpr std::string_view TOO_MANY_CALLS_TEXT =
    "Command {} refused: this page has too many calls with large arguments in progress";

// Arguments up to this size are read on the event loop; it is all a command without a
// picture accepts.
inline constexpr std::size_t SMALL_ARGUMENTS_BYTES = std::size_t{16} * 1024;
// Largest arguments of a command that takes a picture, read on a worker: the largest
// picture a page may send (2,000,000 bytes, up to four characters each as JSON) with texts.
inline constexpr std::size_t PICTURE_ARGUMENTS_BYTES = std::size_t{9} * 1024 * 1024;
// How many calls with large arguments one view may have waiting or being read at once; a
// flood of them is refused instead of queued, so the memory it takes stays bounded.
inline constexpr unsigned MAX_LARGE_CALLS_PER_VIEW = 2;

}  // namespace velmo
