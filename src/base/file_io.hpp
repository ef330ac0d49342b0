#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace velmo {

// Small whole-file operations; failures carry the operating system's error text.

// The file's bytes, or nothing when it is missing, unreadable or longer than limit.
// The folder the running program lives in; empty where /proc cannot tell.
std::filesystem::path program_folder();

std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t limit);

// Creates the folder and any missing parents (0777 before the umask).
Result<void> create_folders(const std::filesystem::path& folder);

// Creates the folder and any missing parents readable by the user alone (0700). An
// existing folder loses whatever rights it gives the group and others; stricter modes
// stay as they are.
Result<void> create_private_folder(const std::filesystem::path& folder);

// Replaces the file's content so that a crash or power loss at any moment leaves either
// the old or the new content: a temporary file in the same folder (0666 before the umask)
// is written, flushed to disk and renamed over the old one.
Result<void> replace_file(const std::filesystem::path& path, std::string_view contents);

// Writes all of data to the descriptor, going on after interruptions; false with errno set
// when a write fails.
bool write_all(int fd, std::string_view data);

// Makes an entry under a fresh name, prefix and six random letters or digits: make is
// called with each name tried and returns false with errno set when it fails; a name that
// is taken (EEXIST) is followed by another, up to a hundred. The name made, or the failure.
Result<std::string> make_with_fresh_name(std::string_view prefix, const std::function<bool(const std::string&)>& make);

// Makes finished renames in the folder survive power loss.
void sync_folder(const std::filesystem::path& folder);

// The operating system's text for an errno value.
std::string os_error_text(int error);
// A failure named by the operating system's text for errno as it is now.
Error last_os_error();

// Deletes the file; a file that does not exist counts as deleted.
Result<void> remove_file(const std::filesystem::path& path);

}  // namespace velmo
