#pragma once

// The desktops' own settings programs, and the panes in them where the user allows or
// refuses a device.

#include <string>
#include <string_view>
#include <vector>

#include <gio/gio.h>

#include "base/result.hpp"
#include "shell/shell.hpp"

namespace velmo::desktop {

// A desktop's settings program, by its desktop entry, and the arguments that open a pane.
struct SettingsProgram {
    std::string desktop_entry;  // e.g. "org.gnome.Settings.desktop"
    std::vector<std::string> arguments;
};

// The programs to try, in order; missing is the text to fail with when none is installed.
struct SettingsLaunch {
    std::vector<SettingsProgram> programs;
    std::string missing;
};

// Which settings program opens the pane on the desktops named in XDG_CURRENT_DESKTOP
// (colon-separated, the first known one decides); fails with a text that names what is
// missing when the desktop has no such program or pane.
Result<SettingsLaunch> privacy_settings_launch(std::string_view desktops, PrivacyPane pane);

// Starts the first installed program for the pane on this session's desktop, with its
// arguments, never through a shell, in the window system's launch context (which tells
// the program's window where to appear). Event-loop thread.
Result<void> open_privacy_settings_pane(PrivacyPane pane, GAppLaunchContext* context);

}  // namespace velmo::desktop
