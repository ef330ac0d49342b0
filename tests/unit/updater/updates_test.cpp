/*
 * Runs the updater against a recording desktop shell and a scripted update source, then compares
 * the recorded calls, in order, with what each situation should produce. A found update passes
 * through download, verification and then either an install with a restart, or staging, which
 * leaves a pending record in the shared state. Later tests take that record up again through a
 * user's restart, a repeated check or quitting. Delays do not elapse by themselves: a test takes
 * the posted task out of the shell and runs it at the moment it wants to examine. Tests that loop
 * over cases build a new state and app per case but keep one shell, so they clear its records
 * before acting.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "app_fixture.hpp"
#include "archive_bytes.hpp"
#include "presenting/main_window_hand_over.hpp"
#include "updater/background_checks.hpp"
#include "updater/fetch_update.hpp"
#include "updater/pending_install.hpp"
#include "updater/startup_update.hpp"
#include "updater/update_commands.hpp"

namespace velmo {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Gives the tests a main and an updater window, a main page that counts as loaded, and helpers
// that turn shell records into comparable strings. Expected lists are compared in order, so a
// reordered call fails a test as much as a missing one.
class UpdatesTest : public testing::AppTest {
protected:
    UpdatesTest() {
        // Spawned work runs within the call that starts it, which is why the tests can read
        // results as soon as that call returns.
        shell.run_tasks_inline = true;
        EXPECT_TRUE(shell.create_window(WindowOptions{.label = "main"}));
        EXPECT_TRUE(shell.create_window(WindowOptions{.label = "updater"}));
        // Whatever the window creation recorded is dropped, so later comparisons start from an
        // empty list.
        shell.clear_calls();
        // With the page already loaded the hand-over to the main window goes ahead at once. Tests
        // of the wait itself use a fresh state, where this is still false.
        state.startup.main_loaded = true;
    }

    // What the desktop was asked, without the workers started on the way.
    std::vector<std::string> desktop_calls() const {
        std::vector<std::string> calls;
        // Only the exact text "spawn" is left out; calls with arguments, such as "post_after
        // 5000", stay in and keep their order.
        for (auto& call : shell.calls())
            if (call != "spawn") calls.push_back(call);
        return calls;
    }

    // A check run to its end, with its failure if it failed.
    static Result<void> check(App& app, bool interactive) {
        // A failure arrives only through the callback, so an untouched optional means success. The
        // callback writes to this local by reference, which depends on the check finishing before
        // check_for_update returns.
        std::optional<std::string> failure;
        check_for_update(app, interactive, [&](App&, const std::string& reason) { failure = reason; });
        if (failure) return fail(*failure);
        return {};
    }

    // Joins title and body as "title | body", so that a whole notification compares as one string.
    std::vector<std::string> notification_lines() const {
        std::vector<std::string> lines;
        for (const auto& notification : shell.notifications)
            lines.push_back(notification.title + " | " + notification.body);
        return lines;
    }
};

// Each case scripts where the update stops and checks four things: the steps taken, the line on
// standard error, the status left behind and the calls to the desktop. Failures and a missing
// update lead to the same hand-over; only a successful install replaces it with a restart.
TEST_F(UpdatesTest, TheStartupTaskGoesOnToTheMainWindowAfterAnyOutcomeButAnInstall) {
    const std::vector<std::string> hand_over = {"show_window main", "apply_window_geometry main", "focus_window main",
                                                "close_window updater"};
    struct Case {
        const char* name;
        // A plain function pointer is enough because the scripts capture nothing and change only
        // the fake they are given.
        void (*script)(testing::FakeUpdates&);
        std::vector<std::string> steps;
        const char* error_line;  // on standard error; empty for none
        const char* phase;
        // The version stays in the status once an update was found, even if a later step fails,
        // while the phase goes back to "starting".
        const char* version;  // nullptr: none
        bool restarts;
    };
    // The last number of a verify or install step is the archive's size in bytes: the fake's
    // default download is 5 bytes long, hence "verify 0.3.7 5". A failing step is itself listed,
    // and nothing after it is.
    const Case cases[] = {
        {"no server", [](testing::FakeUpdates& u) { u.search.server_known = false; }, {"find 8000 ms"}, "", "starting",
         nullptr, false},
        {"no update", [](testing::FakeUpdates&) {}, {"find 8000 ms"}, "", "starting", nullptr, false},
        {"failure before the download", [](testing::FakeUpdates& u) { u.find_error = "timed out"; }, {"find 8000 ms"},
         "startup update failed: timed out\n", "starting", nullptr, false},
        {"download failure",
         [](testing::FakeUpdates& u) {
             u.search.update = testing::FakeUpdates::update_to("0.3.7");
             u.download_error = "`Download request failed with status: 404 Not Found`";
         },
         {"find 8000 ms", "download 0.3.7 unbounded"},
         "startup update failed: `Download request failed with status: 404 Not Found`\n", "starting", "0.3.7", false},
        {"signature mismatch",
         [](testing::FakeUpdates& u) {
             u.search.update = testing::FakeUpdates::update_to("0.3.7");
             u.verify_error = "The signature verification failed";
         },
         {"find 8000 ms", "download 0.3.7 unbounded", "verify 0.3.7 5"},
         "startup update failed: The signature verification failed\n", "starting", "0.3.7", false},
        {"install failure",
         [](testing::FakeUpdates& u) {
             u.search.update = testing::FakeUpdates::update_to("0.3.7");
             u.install_error = "Failed to move the new app into place";
         },
         {"find 8000 ms", "download 0.3.7 unbounded", "verify 0.3.7 5", "install 0.3.7 5"},
         "startup update failed: Failed to move the new app into place\n", "starting", "0.3.7", false},
        {"success", [](testing::FakeUpdates& u) { u.search.update = testing::FakeUpdates::update_to("0.3.7"); },
         {"find 8000 ms", "download 0.3.7 unbounded", "verify 0.3.7 5", "install 0.3.7 5"}, "", "installing", "0.3.7",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeUpdates scripted;
        c.script(scripted);
        SharedState fresh;
        fresh.startup.main_loaded = true;
        App run{shell, shell, facts, app_config(), fresh, grants, command_table(), scripted, saved};
        // The shell outlives the case, and a hand-over in an earlier one has closed the updater
        // window. Without a new one the expected "close_window updater" would have nothing to act
        // on.
        if (!shell.window_now("updater").url) {
            EXPECT_TRUE(shell.create_window(WindowOptions{.label = "updater"}));
        }
        shell.clear_calls();

        ::testing::internal::CaptureStderr();
        run_startup_update(run);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.error_line);

        EXPECT_EQ(scripted.calls(), c.steps);
        const auto status = fresh.startup.status;
        EXPECT_EQ(status.phase, c.phase);
        EXPECT_EQ(status.version, c.version ? std::optional<std::string>(c.version) : std::nullopt);
        // A found update's download is watched for taking too long and for its pace.
        std::vector<std::string> shell_calls;
        // The time bound is posted first and the pace check second. Other tests rely on this order
        // when they take the front or the back of the delayed tasks.
        if (c.version) shell_calls.insert(shell_calls.end(), {"post_after 20000", "post_after 5000"});
        // A restart comes instead of the hand-over, not after it: the main window is not shown and
        // the updater window is not closed first.
        const auto after = c.restarts ? std::vector<std::string>{"restart /opt/velmo/velmo"} : hand_over;
        shell_calls.insert(shell_calls.end(), after.begin(), after.end());
        EXPECT_THAT(desktop_calls(), shell_calls);
        EXPECT_FALSE(fresh.pending_update) << "the start-up task keeps nothing";
    }
}

TEST_F(UpdatesTest, AnUpdateFoundAtAStartInTheBackgroundRestartsInTheBackground) {
    facts.options.background = true;
    // The relaunch is built from these arguments, so the flag has to be among them for the test to
    // see it carried over.
    facts.arguments = {"/opt/velmo/velmo", "--background"};
    updates.search.update = testing::FakeUpdates::update_to("0.3.7");
    run_startup_update(app);
    ASSERT_TRUE(shell.relaunched);
    EXPECT_THAT(shell.relaunched->arguments, ElementsAre("/opt/velmo/velmo", "--background"));
}

TEST_F(UpdatesTest, AStartInTheBackgroundShowsTheMainWindowOnlyWhenNoTrayCanBringItBack) {
    facts.options.background = true;
    for (const bool host : {true, false}) {
        SCOPED_TRACE(host ? "with a tray host" : "without one");
        shell.tray_host = host;
        ASSERT_TRUE(shell.create_window(WindowOptions{.label = "updater"}));  // closed by the round before
        shell.clear_calls();
        hand_over_to_main_window(app);
        // With a tray host the main window still gets its geometry and the updater window still
        // closes; only showing and focusing are left out.
        const std::vector<std::string> hidden = {"apply_window_geometry main", "close_window updater"};
        const std::vector<std::string> shown = {"show_window main", "apply_window_geometry main", "focus_window main",
                                                "close_window updater"};
        EXPECT_EQ(shell.calls(), host ? hidden : shown);
    }
}

TEST_F(UpdatesTest, ARestartTheUserAsksForShowsTheClientEvenAfterAStartInTheBackground) {
    facts.options.background = true;
    facts.arguments = {"/opt/velmo/velmo", "--background"};
    // The record holds the update, its verified archive and whether it is staged. Here it is
    // staged, so the restart follows from moving the staged bundle into place.
    state.pending_update = PendingRecord{testing::FakeUpdates::update_to("0.3.7"), VerifiedArchive::checked(testing::archive_file({1, 2})), true};
    install_pending_update(app);
    ASSERT_TRUE(shell.relaunched);
    // The background flag is dropped, unlike after an update installed by the start-up task, which
    // keeps it.
    EXPECT_THAT(shell.relaunched->arguments, ElementsAre("/opt/velmo/velmo"));
}

// A download slower than the bound lets the user into the main window and ends as an
// update that waits for a restart; one within the bound restarts as before.
TEST_F(UpdatesTest, ASlowDownloadAtStartUpGivesWayToTheMainWindowAndEndsInTheTray) {
    const std::vector<std::string> hand_over = {"show_window main", "apply_window_geometry main", "focus_window main",
                                                "close_window updater"};
    updates.search.update = testing::FakeUpdates::update_to("0.3.7");
    // The fake calls this hook as it works and names the step, which lets the test act in the
    // middle of a download although everything runs on one thread.
    updates.meanwhile = [&](std::string_view step) {
        if (step != "chunk") return;
        // The bound passes while the archive is still arriving.
        ASSERT_EQ(shell.delayed_tasks.size(), 2u);
        // The front task is the 20000 ms bound. It is moved out and the list emptied before it
        // runs, so anything it posts cannot disturb the task being run.
        auto watch = std::move(shell.delayed_tasks.front());
        shell.delayed_tasks.clear();
        watch();
        // The two timers posted at the start of the download are still in the record, so they come
        // before the four hand-over calls.
        EXPECT_THAT(desktop_calls(), ElementsAreArray([&] {
                        std::vector<std::string> calls{"post_after 20000", "post_after 5000"};
                        calls.insert(calls.end(), hand_over.begin(), hand_over.end());
                        return calls;
                    }()));
        EXPECT_EQ(startup_status(app).phase, "starting");
        // From here on the record holds only what happens after the hand-over, which lets the
        // final check prove that the windows are not handled a second time.
        shell.clear_calls();
    };
    run_startup_update(app);

    // Once the main window has taken over, the last step is "stage" and not "install": the bundle
    // is prepared but the running client is left as it is.
    EXPECT_THAT(updates.calls(), ElementsAre("find 8000 ms", "download 0.3.7 unbounded", "verify 0.3.7 5", "stage 0.3.7 5"));
    EXPECT_FALSE(shell.relaunched) << "no restart behind the user's back";
    const auto pending = state.pending_update;
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->update.version, "0.3.7");
    EXPECT_TRUE(pending->staged);
    EXPECT_THAT(notification_lines(),
                ElementsAre("Velmo 0.3.7 is ready | Click \"Update available\" at the top of the app, or restart it, "
                            "to update."));
    // The end of the late download shows up only as a notification and an enabled tray item; there
    // is no restart and no further window call.
    EXPECT_THAT(desktop_calls(),
                ElementsAre("show_notification Velmo 0.3.7 is ready", "set_menu_item restart-to-update Restart to update enabled in_tray"));
}

// After its first five seconds the download must keep up a minimum pace, looked at every
// second: a trickle gives way to the main window as the time bound does, a fair pace keeps
// the launch window.
TEST_F(UpdatesTest, ADownloadBelowTheMinimumPaceGivesWayToTheMainWindow) {
    const std::vector<std::string> hand_over = {"show_window main", "apply_window_geometry main", "focus_window main",
                                                "close_window updater"};
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint8_t>> chunks;
        // What the desktop is asked when the pace is looked at: the full hand-over if it is too
        // slow, or another look in 1000 ms if it is good enough.
        std::vector<std::string> calls_at_pace_check;
        bool restarts;
    };
    // 400 KiB in five seconds is 80 KiB/s, while 64 KiB/s needs 320 KiB. The trickle brings 5
    // bytes in all and so falls far short.
    const std::vector<std::uint8_t> fair(400 * 1024, 7);  // more than 64 KiB/s over five seconds
    const Case cases[] = {
        {"a trickle", {{1, 2, 3}, {4, 5}}, hand_over, false},
        {"a fair pace", {fair, {1}}, {"post_after 1000"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeUpdates scripted;
        scripted.search.update = testing::FakeUpdates::update_to("0.3.7");
        scripted.chunks = c.chunks;
        SharedState fresh;
        fresh.startup.main_loaded = true;
        App run{shell, shell, facts, app_config(), fresh, grants, command_table(), scripted, saved};
        if (!shell.window_now("updater").url) {
            EXPECT_TRUE(shell.create_window(WindowOptions{.label = "updater"}));
        }
        // A relaunch or timers left in the shared shell by the case before would falsify the
        // restart check and the count of two tasks below.
        shell.relaunched.reset();
        shell.delayed_tasks.clear();
        scripted.meanwhile = [&](std::string_view step) {
            if (step != "chunk") return;
            ASSERT_EQ(shell.delayed_tasks.size(), 2u);
            // The back task is the pace check, posted after the time bound. Clearing the list
            // drops the bound as well, so only the pace can cause a hand-over here.
            auto pace_check = std::move(shell.delayed_tasks.back());
            shell.delayed_tasks.clear();
            // Cleared just before the check runs, so the comparison sees the check's own calls
            // without the timers posted earlier.
            shell.clear_calls();
            pace_check();
            EXPECT_EQ(desktop_calls(), c.calls_at_pace_check);
        };
        run_startup_update(run);
        EXPECT_EQ(shell.relaunched.has_value(), c.restarts);
        // The two endings exclude each other: a restart leaves nothing pending, and a pending
        // update means that no restart took place.
        EXPECT_EQ(fresh.pending_update.has_value(), !c.restarts) << "a trickle ends in the tray";
    }
}

TEST_F(UpdatesTest, AWatchThatComesAfterTheDownloadChangesNothing) {
    updates.search.update = testing::FakeUpdates::update_to("0.3.7");
    // A failed install ends the task with a hand-over and leaves both timers posted. A successful
    // one would restart the client, and the late timers would not matter.
    updates.install_error = "Failed to move the new app into place";
    ::testing::internal::CaptureStderr();
    run_startup_update(app);
    (void)::testing::internal::GetCapturedStderr();
    ASSERT_EQ(shell.delayed_tasks.size(), 2u);
    shell.clear_calls();
    // Both watches run after the download has ended. They must notice that and neither hand over
    // again, post another look nor leave a pending update.
    auto watches = std::move(shell.delayed_tasks);
    for (auto& watch : watches) watch();
    EXPECT_THAT(desktop_calls(), IsEmpty());
    EXPECT_FALSE(state.pending_update);
}

TEST_F(UpdatesTest, DownloadProgressGrowsWithEveryChunkAndKeepsTheAnnouncedTotal) {
    updates.search.update = testing::FakeUpdates::update_to("0.3.7");
    updates.chunks = {{1, 2, 3}, {4}, {5, 6}};
    // Failing at verification stops the run after the last chunk was counted but before an
    // install, so the status still shows the finished download.
    updates.verify_error = "stop here";
    std::vector<StartupStatus> seen;
    // The second round has no announced total. The count must still reach 3 + 1 + 2 = 6, and the
    // total must stay empty instead of being made up from the bytes received.
    for (const auto total : {std::optional<std::uint64_t>(6), std::optional<std::uint64_t>()}) {
        updates.total = total;
        // Resetting the status keeps the first round's 6 bytes and total from being taken for
        // results of the second.
        state.startup.status = {};
        run_startup_update(app);
        const auto status = state.startup.status;
        EXPECT_EQ(status.downloaded, 6u);
        EXPECT_EQ(status.total, total);
    }
    EXPECT_EQ(startup_status(app).phase, "starting");
}

// The hand-over goes on with whichever comes first, the finished page or the timer; the
// other then changes nothing.
TEST_F(UpdatesTest, TheStartupTaskHandsOverWhenTheMainPageFinishesLoadingOrTheWaitEnds) {
    const std::vector<std::string> hand_over = {"show_window main", "apply_window_geometry main", "focus_window main",
                                                "close_window updater"};
    for (const bool page_first : {true, false}) {
        SCOPED_TRACE(page_first ? "the page first" : "the timer first");
        // The page counts as not loaded in a fresh state, so the task has to wait. No update is
        // scripted either, which leaves the 8000 ms wait as the only timer.
        SharedState fresh;
        App run{shell, shell, facts, app_config(), fresh, grants, command_table(), updates, saved};
        if (!shell.window_now("updater").url) {
            EXPECT_TRUE(shell.create_window(WindowOptions{.label = "updater"}));
        }
        shell.delayed_tasks.clear();
        shell.clear_calls();
        run_startup_update(run);
        ASSERT_EQ(fresh.startup.status.phase, PHASE_STARTING);
        EXPECT_THAT(desktop_calls(), ElementsAre("post_after 8000")) << "nothing shown before the page or the timer";

        mark_main_loaded(run, PageLoad::started);  // a load that starts does not count
        EXPECT_FALSE(fresh.startup.main_loaded);
        EXPECT_THAT(desktop_calls(), ElementsAre("post_after 8000"));
        shell.clear_calls();

        // Taken out before either event, so the timer can still be fired after the page has
        // finished and the hand-over is over.
        auto timer = std::move(shell.delayed_tasks.front());
        shell.delayed_tasks.clear();
        if (page_first) {
            mark_main_loaded(run, PageLoad::finished);
            EXPECT_EQ(desktop_calls(), hand_over);
            shell.clear_calls();
            timer();
        } else {
            timer();
            EXPECT_EQ(desktop_calls(), hand_over);
            shell.clear_calls();
            mark_main_loaded(run, PageLoad::finished);
        }
        EXPECT_THAT(desktop_calls(), IsEmpty()) << "the later of the two did it again";
    }
}

// A launch window whose page was seen stays its shortest time: the hand-over ends on a
// timer, not by waiting.
TEST_F(UpdatesTest, ALaunchWindowSeenIsClosedOnlyAfterItsShortestTime) {
    // The opener does nothing because the fixture has already created the window; the call only
    // brings the launch state to the point where a window counts as opened.
    state.startup.launch.open_unless_shown_main([] {});
    (void)startup_status(app);  // the launch page asks: it is seen
    hand_over_to_main_window(app);
    ASSERT_EQ(shell.delayed_tasks.size(), 1u);
    const auto delays = shell.calls_starting("post_after");
    ASSERT_EQ(delays.size(), 1u);
    // The number after "post_after " is the time still left. Some of the shortest time may have
    // passed since the page was seen, so only the upper limit can be checked.
    EXPECT_LE(std::stoi(delays[0].substr(std::string("post_after ").size())), LAUNCH_SHOWN_AT_LEAST.count());
    EXPECT_THAT(shell.calls_starting("close_window"), IsEmpty());
    // Running the timer by hand finishes the hand-over; until then the updater window must stay
    // open.
    shell.delayed_tasks.front()();
    EXPECT_THAT(shell.calls_starting("close_window"), ElementsAre("close_window updater"));
}

// Before the task has run the phase is an empty string, which is different from "starting", and no
// version is reported as waiting.
TEST_F(UpdatesTest, StartupStatusBeforeTheTaskRanIsEmpty) {
    const auto status = startup_status(app);
    EXPECT_EQ(status.phase, "");
    EXPECT_EQ(status.version, std::nullopt);
    EXPECT_EQ(status.downloaded, 0u);
    EXPECT_EQ(status.total, std::nullopt);
    EXPECT_EQ(update_status(app), std::nullopt);
}

TEST_F(UpdatesTest, ChecksTellTheUserWhatTheyFound) {
    struct Case {
        const char* name;
        void (*script)(testing::FakeUpdates&);
        bool interactive;
        const char* error;  // nullptr: success
        std::vector<std::string> notifications;
        // Separates three endings: nothing kept, kept and staged, or kept without staging. A
        // staging error does not fail the check: the user gets the same notification and the
        // archive stays for a later install.
        std::optional<bool> pending_staged;  // nullopt: nothing pending
    };
    // Being up to date is announced only when the user asked. A missing server stays silent even
    // then, and failures go to the callback without a notification.
    const Case cases[] = {
        {"no server, asked", [](testing::FakeUpdates& u) { u.search.server_known = false; }, true, nullptr, {},
         std::nullopt},
        {"up to date, asked", [](testing::FakeUpdates&) {}, true, nullptr,
         {"You're up to date | This is the latest version (0.3.6)."}, std::nullopt},
        {"up to date, in the background", [](testing::FakeUpdates&) {}, false, nullptr, {}, std::nullopt},
        {"failure", [](testing::FakeUpdates& u) { u.find_error = "Could not fetch a valid release JSON from the remote"; },
         true, "Could not fetch a valid release JSON from the remote", {}, std::nullopt},
        {"bad signature",
         [](testing::FakeUpdates& u) {
             u.search.update = testing::FakeUpdates::update_to("0.3.7");
             u.verify_error = "The signature verification failed";
         },
         false, "The signature verification failed", {}, std::nullopt},
        {"found and staged", [](testing::FakeUpdates& u) { u.search.update = testing::FakeUpdates::update_to("0.3.7"); },
         false, nullptr,
         {"Velmo 0.3.7 is ready | Click \"Update available\" at the top of the app, or restart it, to update."}, true},
        {"found, not staged",
         [](testing::FakeUpdates& u) {
             u.search.update = testing::FakeUpdates::update_to("0.3.7");
             u.stage_error = "Not authorized";
         },
         true, nullptr,
         {"Velmo 0.3.7 is ready | Click \"Update available\" at the top of the app, or restart it, to update."}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeUpdates scripted;
        c.script(scripted);
        SharedState fresh;
        App run{shell, shell, facts, app_config(), fresh, grants, command_table(), scripted, saved};
        shell.notifications.clear();
        shell.clear_calls();

        auto checked = check(run, c.interactive);
        EXPECT_EQ(checked.ok(), c.error == nullptr);
        if (c.error) {
            // The error may be read only after a failure, hence the guard around it.
            EXPECT_EQ(checked.error(), c.error);
        }
        EXPECT_EQ(notification_lines(), c.notifications);
        const auto pending = fresh.pending_update;
        ASSERT_EQ(pending.has_value(), c.pending_staged.has_value());
        if (pending) {
            EXPECT_EQ(pending->staged, *c.pending_staged);
            // The pending record keeps the whole download, 5 bytes from the fake, so that it can
            // be installed later without fetching it again.
            EXPECT_EQ(pending->archive.file().size(), 5u);
            EXPECT_EQ(update_status(run), "0.3.7");
            EXPECT_THAT(shell.calls_starting("set_menu_item"),
                        ElementsAre("set_menu_item restart-to-update Restart to update enabled in_tray"));
        }
        if (!scripted.calls().empty()) {
            // These checks search without a time limit, unlike the start-up task, which allows
            // 8000 ms.
            EXPECT_EQ(scripted.calls().front(), "find unbounded");
        }
    }
}

TEST_F(UpdatesTest, ArchivesAreDownloadedIntoTheUpdatesFolderOfTheCache) {
    updates.search.update = testing::FakeUpdates::update_to("0.3.7");
    ASSERT_TRUE(check(app, false));
    EXPECT_EQ(updates.download_folder, folder / "cache" / "updates");

    // A waiting update would end the next check early with success, before the missing cache
    // folder could matter.
    state.pending_update.reset();
    facts.cache_dir.reset();
    auto checked = check(app, false);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), NO_DOWNLOAD_FOLDER);
}

// Even a check the user asked for neither searches nor notifies while an update waits; it only
// sets the tray item again.
TEST_F(UpdatesTest, AWaitingUpdateShortensTheCheckToTheTrayItem) {
    state.pending_update = PendingRecord{testing::FakeUpdates::update_to("0.3.7"), VerifiedArchive::checked(testing::archive_file({1, 2})), true};
    ASSERT_TRUE(check(app, true));
    EXPECT_THAT(updates.calls(), IsEmpty());
    EXPECT_THAT(shell.notifications, IsEmpty());
    EXPECT_THAT(shell.calls(), ElementsAre("set_menu_item restart-to-update Restart to update enabled in_tray"));
}

TEST_F(UpdatesTest, ApplyingThePendingUpdate) {
    struct Case {
        const char* name;
        std::optional<bool> staged;  // nullopt: nothing pending
        const char* apply_error;
        const char* install_error;
        std::vector<std::string> steps;
        std::vector<std::string> shell_calls;
        std::vector<std::string> notifications;
    };
    // A staged update is moved into place, and if that fails the kept archive is installed
    // instead. The 2 in "install 0.3.7 2" is the length of the archive {1, 2}. Only when the
    // install fails too, or there was no staged bundle and it fails, does the user get a
    // notification instead of a restart.
    const Case cases[] = {
        {"nothing pending", std::nullopt, nullptr, nullptr, {}, {}, {}},
        {"staged after the download", true, nullptr, nullptr, {"apply_staged 0.3.7"}, {"restart /opt/velmo/velmo"}, {}},
        {"staged, but the move fails", true, "gone", nullptr, {"apply_staged 0.3.7", "install 0.3.7 2"},
         {"restart /opt/velmo/velmo"}, {}},
        {"installed now", false, nullptr, nullptr, {"install 0.3.7 2"}, {"restart /opt/velmo/velmo"}, {}},
        {"install fails", false, nullptr, "Not authorized", {"install 0.3.7 2"}, {"show_notification Couldn't update"},
         {"Couldn't update | Not authorized"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeUpdates scripted;
        // A null pointer in the table means no scripted failure and must not be turned into a
        // string.
        if (c.install_error) scripted.install_error = c.install_error;
        if (c.apply_error) scripted.apply_error = c.apply_error;
        SharedState fresh;
        if (c.staged) fresh.pending_update = PendingRecord{testing::FakeUpdates::update_to("0.3.7"), VerifiedArchive::checked(testing::archive_file({1, 2})), *c.staged};
        App run{shell, shell, facts, app_config(), fresh, grants, command_table(), scripted, saved};
        shell.notifications.clear();
        shell.clear_calls();

        install_update(run);
        EXPECT_EQ(scripted.calls(), c.steps);
        EXPECT_EQ(desktop_calls(), c.shell_calls);
        EXPECT_EQ(notification_lines(), c.notifications);
        // The record is gone even after a failed install, so a second request does not try the
        // same archive again.
        EXPECT_FALSE(fresh.pending_update) << "taken out whatever happened";
    }
}

// A client that runs for days keeps its own files until it ends: at quit the staged
// bundle moves into place.
TEST_F(UpdatesTest, AtQuitAStagedUpdateMovesIntoPlace) {
    // Quitting with nothing pending must do nothing; the two rounds below add first an unstaged
    // and then a staged record.
    apply_staged_update_at_quit(app);
    EXPECT_THAT(updates.calls(), IsEmpty());
    state.pending_update = PendingRecord{testing::FakeUpdates::update_to("0.3.7"), VerifiedArchive::checked(testing::archive_file({1})), false};
    apply_staged_update_at_quit(app);
    EXPECT_THAT(updates.calls(), IsEmpty()) << "an update that is not staged is installed at the next start";
    state.pending_update = PendingRecord{testing::FakeUpdates::update_to("0.3.7"), VerifiedArchive::checked(testing::archive_file({1})), true};
    apply_staged_update_at_quit(app);
    // Quitting moves the bundle without falling into the install steps used for a restart.
    EXPECT_THAT(updates.calls(), ElementsAre("apply_staged 0.3.7"));
}

TEST_F(UpdatesTest, PeriodicChecksComeEverySixHoursAndWriteFailuresToStandardError) {
    run_periodic_checks(app);
    // Six hours are 6 * 60 * 60 * 1000 = 21600000 ms. Starting the periodic checks posts only this
    // timer.
    EXPECT_THAT(shell.calls(), ElementsAre("post_after 21600000"));
    EXPECT_THAT(updates.calls(), IsEmpty()) << "nothing at once";

    updates.find_error = "the connection was refused";
    updates.meanwhile = [&](std::string_view step) {
        if (step == "find") {
            // The next timer is already posted while the search is still running, so a slow or
            // failing check cannot break the chain.
            EXPECT_EQ(shell.delayed_tasks.size(), 1u) << "the next check is due however long this one takes";
        }
    };
    ::testing::internal::CaptureStderr();
    auto first = std::move(shell.delayed_tasks.front());
    // With the list emptied, the single task counted later can only be the one posted by this run.
    shell.delayed_tasks.clear();
    first();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "update check failed: the connection was refused\n");
    EXPECT_THAT(updates.calls(), ElementsAre("find unbounded"));
    EXPECT_EQ(shell.delayed_tasks.size(), 1u) << "the next check is scheduled";
    // A periodic failure is written to standard error alone and does not disturb the user.
    EXPECT_THAT(shell.notifications, IsEmpty());
}

}  // namespace
}  // namespace velmo
