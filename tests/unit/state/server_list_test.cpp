#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "state/server_list.hpp"

namespace velmo {
namespace {

ServerOrigin origin(std::string_view text) { return normalize_server_url(text).value(); }

// "a.example" ... as a list, with the server at shown shown.
ServerList list_of(std::vector<std::string> hosts, std::size_t shown = 0) {
    ServerList list;
    for (const auto& host : hosts) list.servers.push_back(ListedServer{origin(host), 0, {}, false});
    list.shown = shown;
    return list;
}

// The hosts in order, the shown one in brackets: "a [b] c".
std::string describe(const ServerList& list) {
    std::string text;
    for (std::size_t i = 0; i < list.servers.size(); ++i) {
        if (!text.empty()) text += ' ';
        const std::string host = list.servers[i].origin.url().host_text().value_or("");
        text += i == list.shown ? "[" + host + "]" : host;
    }
    return text;
}

TEST(ServerListTest, AddingAppendsOnceAndShowsTheServer) {
    ServerList list;
    EXPECT_EQ(add_server(list, origin("a")), 0u);
    EXPECT_EQ(add_server(list, origin("b")), 1u);
    EXPECT_EQ(describe(list), "a [b]");
    // The same origin typed another way is the same server.
    EXPECT_EQ(add_server(list, origin("HTTPS://A:443/channels")), 0u);
    EXPECT_EQ(describe(list), "[a] b");
}

TEST(ServerListTest, RemovingKeepsTheShownServerOrShowsItsNeighbour) {
    const struct {
        const char* name;
        std::size_t shown;
        std::size_t removed;
        std::string want;
    } cases[] = {
        {"one before the shown", 2, 0, "b [c]"},
        {"one after the shown", 0, 2, "[a] b"},
        {"the shown, in the middle", 1, 1, "a [c]"},
        {"the shown, at the end", 2, 2, "a [b]"},
        {"the shown, at the start", 0, 0, "[b] c"},
    };
    for (const auto& c : cases) {
        auto list = list_of({"a", "b", "c"}, c.shown);
        EXPECT_TRUE(remove_server(list, c.removed)) << c.name;
        EXPECT_EQ(describe(list), c.want) << c.name;
    }
    auto list = list_of({"a"});
    EXPECT_FALSE(remove_server(list, 1));
    EXPECT_TRUE(remove_server(list, 0));
    EXPECT_EQ(shown_server(list), std::nullopt);
}

TEST(ServerListTest, MovingSwapsNeighboursAndTheSameServerStaysShown) {
    const struct {
        const char* name;
        std::size_t shown;
        std::size_t moved;
        MoveDirection direction;
        bool moves;
        std::string want;
    } cases[] = {
        {"shown up", 1, 1, MoveDirection::up, true, "[b] a c"},
        {"shown down", 1, 1, MoveDirection::down, true, "a c [b]"},
        {"other over the shown", 0, 1, MoveDirection::up, true, "b [a] c"},
        {"unrelated", 0, 1, MoveDirection::down, true, "[a] c b"},
        {"first up", 0, 0, MoveDirection::up, false, "[a] b c"},
        {"last down", 0, 2, MoveDirection::down, false, "[a] b c"},
        {"out of range", 0, 3, MoveDirection::up, false, "[a] b c"},
    };
    for (const auto& c : cases) {
        auto list = list_of({"a", "b", "c"}, c.shown);
        EXPECT_EQ(move_server(list, c.moved, c.direction), c.moves) << c.name;
        EXPECT_EQ(describe(list), c.want) << c.name;
    }
}

TEST(ServerListTest, SwitchingByIndexNextAndPreviousGoesRound) {
    auto list = list_of({"a", "b", "c"});
    EXPECT_FALSE(show_server(list, 0));  // shown already
    EXPECT_FALSE(show_server(list, 3));
    EXPECT_TRUE(show_server(list, 2));
    EXPECT_TRUE(show_next_server(list));
    EXPECT_EQ(describe(list), "[a] b c");
    EXPECT_TRUE(show_previous_server(list));
    EXPECT_EQ(describe(list), "a b [c]");
    EXPECT_TRUE(show_previous_server(list));
    EXPECT_EQ(describe(list), "a [b] c");

    auto single = list_of({"a"});
    EXPECT_FALSE(show_next_server(single));
    EXPECT_FALSE(show_previous_server(single));
    EXPECT_EQ(describe(single), "[a]");
}

TEST(ServerListTest, ChangingTheServerReplacesTheShownOneUnlessItIsListed) {
    auto list = list_of({"a", "b", "c"}, 1);
    list.servers[1].unread = 4;
    replace_shown_server(list, origin("d"));
    EXPECT_EQ(describe(list), "a [d] c");
    EXPECT_EQ(list.servers[1].unread, 0u);
    replace_shown_server(list, origin("c"));
    EXPECT_EQ(describe(list), "a d [c]");

    ServerList empty;
    replace_shown_server(empty, origin("a"));
    EXPECT_EQ(describe(empty), "[a]");
}

TEST(ServerListTest, AnAddressBelongsToTheServerOfItsOrigin) {
    const auto list = list_of({"a.example", "b.example:8443", "http://localhost:3000"});
    const struct {
        const char* address;
        std::optional<std::size_t> want;
    } cases[] = {
        {"https://a.example/channels/me", 0},
        {"https://b.example:8443/x?y#z", 1},
        {"https://b.example/", std::nullopt},  // another port
        {"http://localhost:3000/", 2},
        {"https://localhost:3000/", std::nullopt},  // another scheme
        {"https://sub.a.example/", std::nullopt},
        {"blob:https://a.example/1234", std::nullopt},
        {"not an address", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(server_for_address(list, c.address), c.want) << c.address;
}

TEST(ServerListTest, CountsFollowTheirServerAndAddUpWithoutOverflow) {
    auto list = list_of({"a", "b", "c"});
    EXPECT_TRUE(set_unread(list, origin("b"), 3));
    EXPECT_FALSE(set_unread(list, origin("b"), 3));
    EXPECT_FALSE(set_unread(list, origin("z"), 1));
    EXPECT_TRUE(set_unread(list, origin("c"), 4));
    EXPECT_EQ(total_unread(list), 7u);
    // A moved server keeps its count.
    EXPECT_TRUE(move_server(list, 2, MoveDirection::up));
    EXPECT_EQ(list.servers[1].unread, 4u);
    EXPECT_TRUE(set_unread(list, origin("a"), std::numeric_limits<std::uint32_t>::max() - 1));
    EXPECT_EQ(total_unread(list), std::numeric_limits<std::uint32_t>::max());
}

}  // namespace
}  // namespace velmo
