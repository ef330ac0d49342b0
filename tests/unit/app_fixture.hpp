#pragma once

// What most unit tests of the core start from: the recording fake shell with its own
// throwaway configuration and cache folders, fresh shared state, the built-in grants, the
// command table and a scripted updater, tied together in one application handle.

#include <gtest/gtest.h>

#include <filesystem>

#include "state/app.hpp"
#include "bridge/built_in_grants.hpp"
#include "commands/command_table.hpp"
#include "fake_shell.hpp"
#include "fake_updates.hpp"
#include "temp_folder.hpp"

namespace velmo::testing {

class AppTest : public ::testing::Test {
protected:
    AppTest() {
        shell.config_folder = folder / "config";
        shell.cache_folder = folder / "cache";
    }

    TempFolder temp;
    std::filesystem::path folder = temp.path();
    FakeShell shell;
    SharedState state;
    // A copy the test may change (for example the build flags).
    Config config_record = app_config();
    FakeUpdates updates;
    GrantRegistry grants{built_in_capabilities(), command_permissions()};
    App app{shell, config_record, state, grants, command_table(), updates};
};

}  // namespace velmo::testing
