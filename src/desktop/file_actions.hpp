#pragma once

// What the desktop does with a file the user saved, when the user asks from its notification:
// open it with the default program for its type, or show it selected in the file manager.

#include <filesystem>

#include "desktop/session_bus.hpp"
#include "shell/shell.hpp"

namespace velmo::desktop {

// Event-loop thread; never waits for the file manager, nor for the bus. A failure is
// written to the standard error.
void carry_out(FileAction action, const std::filesystem::path& file, SessionBus& bus);

// Asks the file manager that owns org.freedesktop.FileManager1 on the session bus to show
// the file selected in its folder; where none answers, or there is no bus, the folder opens
// with its default program.
void show_in_folder(const std::filesystem::path& file, SessionBus& bus);

}  // namespace velmo::desktop
