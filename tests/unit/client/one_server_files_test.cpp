#include <gtest/gtest.h>

#include <filesystem>

#include "app_fixture.hpp"
#include "client/window_state_file.hpp"
#include "server_choice/page_zoom.hpp"
#include "server_choice/server_file.hpp"
#include "server_choice/server_list_file.hpp"

namespace velmo {
namespace {

using testing::read_text;

// What a user with one server has on disk, byte for byte as the client has always written
// it: a new client must read and write these files unchanged.
const std::filesystem::path ONE_SERVER = std::filesystem::path(VELMO_TEST_DATA_DIR) / "one-server";

class OneServerFilesTest : public testing::AppTest {
protected:
    std::filesystem::path config() const { return *facts.config_dir; }
};

TEST_F(OneServerFilesTest, TheFilesWrittenAreTheOnesUsersHave) {
    const auto server = normalize_server_url("chat.example.com").value();
    const ServerList list = testing::one_server(server);
    state.servers = list;

    ASSERT_TRUE(save_server(app, server));
    ASSERT_TRUE(save_server_list(app, list));
    EXPECT_DOUBLE_EQ(handle_zoom(app, "main", ZoomRequest::in, 1.0), 1.1);
    const WindowGeometry window{.width = 1280, .height = 800, .x = 10, .y = 20, .prev_x = 10, .prev_y = 20,
                                .maximized = false, .visible = true, .decorated = true, .fullscreen = false};
    ASSERT_TRUE(save_window_geometries(app, {{"main", window}}));
    shell.run_queued_tasks();

    EXPECT_EQ(read_text(config() / "server.json"), read_text(ONE_SERVER / "server.json"));
    EXPECT_EQ(read_text(config() / "zoom.json"), read_text(ONE_SERVER / "zoom.json"));
    EXPECT_EQ(read_text(config() / WINDOW_STATE_FILE), read_text(ONE_SERVER / "window-state.json"));
    // One server keeps no list.
    EXPECT_FALSE(std::filesystem::exists(config() / "servers.json"));
}

}  // namespace
}  // namespace velmo
