#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app_fixture.hpp"
#include "base/task_pool.hpp"
#include "server_choice/server_file.hpp"
#include "server_choice/server_list_file.hpp"
#include "server_choice/server_views.hpp"

namespace velmo {
namespace {

using namespace std::chrono_literals;
using testing::read_text;

// The real pool, and a way to wait until every task it was given has ended.
class CountedTasks final : public Tasks {
public:
    void spawn(std::function<void()> task) override {
        begin();
        pool_.spawn([this, task = std::move(task)] {
            task();
            end();
        });
    }
    // The test's own thread stands in for the event loop.
    void post(std::function<void()> work) override { work(); }
    void post_after(std::chrono::milliseconds, std::function<void()>) override { ADD_FAILURE() << "no timer here"; }
    void wait_until_idle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return running_ == 0; });
    }

private:
    void begin() {
        std::lock_guard lock(mutex_);
        ++running_;
    }
    void end() {
        std::lock_guard lock(mutex_);
        if (--running_ == 0) idle_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable idle_;
    int running_ = 0;
    TaskPool pool_{*this};
};

std::string list_text(const ServerList& list) { return write_server_list_json(list); }

// Quick moves of the strip's servers, each a change of the list, leave the files equal to
// the list in memory once the writes are done, however the workers happen to run them.
TEST(SavedListOrderTest, QuickChangesLeaveTheFilesEqualToTheListInMemory) {
    constexpr int ROUNDS = 40;
    constexpr std::size_t MOVES[] = {0, 1, 2, 1, 0, 2};
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE(round);
        testing::TempFolder temp;
        testing::FakeShell shell;
        CountedTasks tasks;
        StartFacts facts;
        facts.config_dir = temp.path() / "config";
        SharedState state;
        testing::FakeUpdates updates;
        GrantRegistry grants{built_in_capabilities(), command_permissions()};
        SavedFiles saved(tasks);
        App app{shell, tasks, facts, app_config(), state, grants, command_table(), updates, saved};

        ServerList list;
        for (const auto* url : {"https://a.example", "https://b.example", "https://c.example", "https://d.example"})
            add_server(list, normalize_server_url(url).value());
        list.shown = 0;
        assign_views(list);
        state.servers = list;

        for (std::size_t i = 0; i < std::size(MOVES); ++i) {
            move_listed_server(app, MOVES[i], i % 2 == 0 ? MoveDirection::down : MoveDirection::up);
            std::this_thread::sleep_for(2ms);
        }
        tasks.wait_until_idle();

        const auto& now = state.servers;
        ASSERT_EQ(read_text(*facts.config_dir / "servers.json"), list_text(now));
        ASSERT_EQ(read_text(*facts.config_dir / "server.json"),
                  R"({"url":")" + shown_server(now)->url_text() + R"("})");
    }
}

}  // namespace
}  // namespace velmo
