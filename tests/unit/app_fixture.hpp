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

// The list of one server, or of none: the client connected to that server, or to none.
inline ServerList one_server(std::optional<ServerOrigin> server) {
    ServerList list;
    if (server) add_server(list, std::move(*server));
    return list;
}

class AppTest : public ::testing::Test {
protected:
    AppTest() {
        facts.config_dir = folder / "config";
        facts.cache_dir = folder / "cache";
        facts.arguments = {"velmo"};
    }

    TempFolder temp;
    std::filesystem::path folder = temp.path();
    FakeShell shell;
    // What the desktop told at start; a test may change it.
    StartFacts facts;
    SharedState state;
    // A copy the test may change (for example the build flags).
    Config config_record = app_config();
    FakeUpdates updates;
    GrantRegistry grants{built_in_capabilities(), command_permissions()};
    // Writes through the fake shell's tasks: queued until the test runs them or flushes.
    SavedFiles saved{shell};
    App app{shell, shell, facts, config_record, state, grants, command_table(), updates, saved};
};

}  // namespace velmo::testing
