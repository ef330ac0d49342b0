#pragma once

// What the desktop does with a file the user saved, when the user asks from its notification:
// open it with the default program for its type, or show it selected in the file manager.

#include <filesystem>

#include "shell/shell.hpp"

namespace velmo::desktop {

// Any thread with a main context that runs (the answer of the file manager arrives there);
// never waits for the file manager. A failure is written to the standard error.
void carry_out(FileAction action, const std::filesystem::path& file);

// Asks the file manager that owns org.freedesktop.FileManager1 on the session bus to show
// the file selected in its folder; where none answers, the folder opens with its default
// program.
void show_in_folder(const std::filesystem::path& file);

}  // namespace velmo::desktop
