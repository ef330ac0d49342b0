#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include <gio/gio.h>

#include "desktop/session_bus.hpp"

namespace velmo::desktop {
namespace {

// Runs the default main context until done() or a few seconds have passed.
template <class Done>
bool iterate_until(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < until) g_main_context_iteration(nullptr, FALSE);
    return done();
}

// A bus that cannot be reached: the work that waited runs with no connection, and so does
// any given later.
TEST(SharedBus, WithoutABusWorkRunsWithNoConnection) {
    g_setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/velmo-test-bus", TRUE);
    SharedBus bus(G_BUS_TYPE_SYSTEM);
    std::vector<GDBusConnection*> given;
    bus.with([&](GDBusConnection* connection) { given.push_back(connection); });
    EXPECT_TRUE(given.empty());  // never answered on the caller's stack
    ASSERT_TRUE(iterate_until([&] { return bus.answered(); }));
    ASSERT_EQ(given.size(), 1U);
    EXPECT_EQ(given[0], nullptr);
    bus.with([&](GDBusConnection* connection) { given.push_back(connection); });
    EXPECT_EQ(given.size(), 2U);
    EXPECT_EQ(bus.now(), nullptr);
}

// Work waiting when the bus object goes never runs, even when the answer comes after.
TEST(SharedBus, WorkWaitingWhenTheObjectGoesNeverRuns) {
    g_setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/velmo-test-bus", TRUE);
    bool ran = false;
    auto bus = std::make_unique<SharedBus>(G_BUS_TYPE_SYSTEM);
    bus->with([&](GDBusConnection*) { ran = true; });
    bus.reset();
    SharedBus later(G_BUS_TYPE_SYSTEM);
    ASSERT_TRUE(iterate_until([&] { return later.answered(); }));
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_FALSE(ran);
}

// Every user of the session bus gets the one connection, in the order they asked.
TEST(SessionBus, SharesOneConnectionInOrder) {
    GTestDBus* daemon = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(daemon);
    {
        SessionBus bus;
        std::vector<std::pair<int, GDBusConnection*>> given;
        bus.with([&](GDBusConnection* connection) { given.emplace_back(1, connection); });
        bus.with([&](GDBusConnection* connection) { given.emplace_back(2, connection); });
        ASSERT_TRUE(iterate_until([&] { return bus.answered(); }));
        ASSERT_EQ(given.size(), 2U);
        EXPECT_EQ(given[0].first, 1);
        EXPECT_NE(given[0].second, nullptr);
        EXPECT_EQ(given[1].second, given[0].second);
        EXPECT_EQ(bus.now(), given[0].second);
        SessionBus second;
        ASSERT_TRUE(iterate_until([&] { return second.answered(); }));
        EXPECT_EQ(second.now(), bus.now());
    }
    g_test_dbus_down(daemon);
    g_object_unref(daemon);
}

}  // namespace
}  // namespace velmo::desktop
