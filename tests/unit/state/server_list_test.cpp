/*
 * Checks the functions that change a ServerList in place and return a ServerListChange, the work
 * left for the caller, such as views to make, show or close and what to save. The tests turn the
 * list into a line with describe and the change into a line with effects, then compare both with
 * the text in a table. A server just chosen is on trial: it holds a place in the list, but saving
 * waits until a page of its own origin has finished loading, and cancelling restores the earlier
 * state.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "state/server_list.hpp"

namespace velmo {
namespace {

ServerOrigin origin(std::string_view text) { return normalize_server_url(text).value(); }

// "a.example" ... as a list, with the server at shown shown.
ServerList list_of(std::vector<std::string> hosts, std::size_t shown = 0) {
    // The entries are put in directly, without add_server, so no trial is under way and no view
    // has a name yet. Tests that need views use three_servers or assign_views.
    ServerList list;
    for (const auto& host : hosts) list.servers.push_back(ListedServer{origin(host), 0, {}, false});
    list.shown = shown;
    return list;
}

// The hosts in order, the shown one in brackets: "a [b] c".
std::string describe(const ServerList& list) {
    // An empty list gives an empty text, which the tables use for "no server".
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
    // The result is compared with the server's index: the first server gets 0, the next 1, and one
    // already listed gives the index it has.
    EXPECT_EQ(add_server(list, origin("a")), 0u);
    EXPECT_EQ(add_server(list, origin("b")), 1u);
    EXPECT_EQ(describe(list), "a [b]");
    // The same origin typed another way is the same server.
    EXPECT_EQ(add_server(list, origin("HTTPS://A:443/channels")), 0u);
    EXPECT_EQ(describe(list), "[a] b");
}

TEST(ServerListTest, RemovingKeepsTheShownServerOrShowsItsNeighbour) {
    // The shown index has to follow the removal. With c shown at 2, removing a moves c to 1 and
    // shown must drop to 1 as well. Removing the shown b at 1 leaves the index alone, which now
    // means c. Only at the end is there no next server, so the one before is shown.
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
    auto list = list_of({"a", "b"});
    // Index 2 is just past the end of two servers, so nothing is removed.
    EXPECT_FALSE(remove_server(list, 2));
    EXPECT_TRUE(remove_server(list, 0));
    // The last server stays.
    EXPECT_FALSE(remove_server(list, 0));
    EXPECT_EQ(describe(list), "[b]");
}

TEST(ServerListTest, MovingSwapsNeighboursAndTheSameServerStaysShown) {
    // shown is an index, so a swap that touches it must change it too. In "other over the shown",
    // b moves from 1 to 0 and pushes a to 1, so shown goes from 0 to 1 and a stays in brackets. A
    // move past either end, or of an index that is not there, changes nothing.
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
        // EXPECT_EQ does not turn a change into a yes or no as EXPECT_TRUE does, hence the cast.
        EXPECT_EQ(static_cast<bool>(move_server(list, c.moved, c.direction)), c.moves) << c.name;
        EXPECT_EQ(describe(list), c.want) << c.name;
    }
}

TEST(ServerListTest, SwitchingByIndexNextAndPreviousGoesRound) {
    auto list = list_of({"a", "b", "c"});
    EXPECT_FALSE(show_server(list, 0));  // shown already
    EXPECT_FALSE(show_server(list, 3));
    EXPECT_TRUE(show_server(list, 2));
    // From index 2, the last, the next is 0. The step back below goes from 0 to 2 again.
    EXPECT_TRUE(show_next_server(list));
    EXPECT_EQ(describe(list), "[a] b c");
    EXPECT_TRUE(show_previous_server(list));
    EXPECT_EQ(describe(list), "a b [c]");
    EXPECT_TRUE(show_previous_server(list));
    EXPECT_EQ(describe(list), "a [b] c");

    auto single = list_of({"a"});
    // With one server the next is the server itself, so there is nothing to change.
    EXPECT_FALSE(show_next_server(single));
    EXPECT_FALSE(show_previous_server(single));
    EXPECT_EQ(describe(single), "[a]");
}

TEST(ServerListTest, ChangingTheServerReplacesTheShownOneUnlessItIsListed) {
    auto list = list_of({"a", "b", "c"}, 1);
    // A count that is not zero shows that the new server does not inherit the one of the server it
    // replaces.
    list.servers[1].unread = 4;
    replace_shown_server(list, origin("d"));
    EXPECT_EQ(describe(list), "a [d] c");
    EXPECT_EQ(list.servers[1].unread, 0u);
    // This ends the trial of d. Without it, going on to c would give d up and bring b back, and
    // the list would read "a b [c]".
    confirm_connection(list, "https://d/");
    replace_shown_server(list, origin("c"));
    EXPECT_EQ(describe(list), "a d [c]");

    ServerList empty;
    // With nothing shown to replace, the server becomes the first in the list.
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
    // Setting the count it already has is no change, and neither is a count for a server that is
    // not listed.
    EXPECT_FALSE(set_unread(list, origin("b"), 3));
    EXPECT_FALSE(set_unread(list, origin("z"), 1));
    EXPECT_TRUE(set_unread(list, origin("c"), 4));
    EXPECT_EQ(total_unread(list), 7u);
    // A moved server keeps its count.
    EXPECT_TRUE(move_server(list, 2, MoveDirection::up));
    EXPECT_EQ(list.servers[1].unread, 4u);
    // The counts are now the maximum less 1, 4 and 3. In 32 bits their sum would wrap round to 5,
    // so the total must stop at the maximum instead.
    EXPECT_TRUE(set_unread(list, origin("a"), std::numeric_limits<std::uint32_t>::max() - 1));
    EXPECT_EQ(total_unread(list), std::numeric_limits<std::uint32_t>::max());
}

// What each operation leaves to do, as one line: "+view" a view made (of a server, or
// "+view:add" the connect page's), "-view" a view closed, "-view!" with the server's data,
// "load view", "show view", "save list", "save shown", "redraw", "offer".
std::string effects(const ServerListChange& change) {
    // The parts always come in the order of these lines, whatever the operation did first, so the
    // wanted texts in the tables must keep to it. An empty text means nothing is left to do.
    std::vector<std::string> parts;
    for (const auto& view : change.add_views) parts.push_back("+" + view.view + (view.server ? "" : ":add"));
    if (change.close_view) parts.push_back("-" + *change.close_view);
    if (change.removed) parts.push_back("-" + change.removed->view + (change.forget_data ? "!" : ""));
    for (const auto& load : change.loads) parts.push_back("load " + load.view + (load.new_server ? " new" : ""));
    if (change.show_view) parts.push_back("show " + *change.show_view);
    if (change.save_list) parts.push_back("save list");
    if (change.save_shown) parts.push_back("save shown");
    if (change.redraw) parts.push_back("redraw");
    if (change.offer_adding_in_tray) parts.push_back("offer");
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

// "a b c" in views main, main/2, main/3, with b shown; optionally with the connect page for
// one more open in main/4, or with c still waiting for its view.
ServerList three_servers(bool adding = false, bool waiting = false) {
    // The views are named by hand as main, main/2 and main/3, so the wanted effects can name them.
    auto list = list_of({"a", "b", "c"}, 1);
    for (std::size_t i = 0; i < 3; ++i) list.servers[i].view = i == 0 ? "main" : "main/" + std::to_string(i + 1);
    if (adding) list.adding = "main/4";
    // The waiting server already has its view's name, main/3, but the view itself is still to be
    // made. That is why operations on such a list report "+main/3".
    list.servers[2].waiting = waiting;
    return list;
}

TEST(ServerListTest, EachOperationSaysWhatIsLeftToDo) {
    // Saving goes with a change to the settled list: opening or cancelling the connect page only
    // shows and redraws, and a server on trial only loads. Choosing a server already listed starts
    // no trial, so it is saved at once. Opening the connect page a second time reuses main/4 and
    // makes no new view. A waiting view is made even when its server is removed, and then closed
    // together with the data.
    const struct {
        const char* name;
        ServerList list;
        std::function<ServerListChange(ServerList&)> operation;
        std::string want_list;
        std::string want_effects;
    } cases[] = {
        {"switch", three_servers(), [](ServerList& l) { return show_server(l, 2); }, "a b [c]",
         "show main/3, save list, redraw"},
        {"switch to the shown", three_servers(), [](ServerList& l) { return show_server(l, 1); }, "a [b] c", ""},
        {"switch out of range", three_servers(), [](ServerList& l) { return show_server(l, 3); }, "a [b] c", ""},
        {"switch while adding", three_servers(true), [](ServerList& l) { return show_server(l, 0); }, "[a] b c",
         "-main/4, show main, save list, redraw"},
        {"back to the shown while adding", three_servers(true), [](ServerList& l) { return show_server(l, 1); },
         "a [b] c", "-main/4, show main/2, redraw"},
        {"switch while one waits", three_servers(false, true), [](ServerList& l) { return show_server(l, 0); },
         "[a] b c", "+main/3, show main, save list, redraw"},
        {"next", three_servers(), [](ServerList& l) { return show_next_server(l); }, "a b [c]",
         "show main/3, save list, redraw"},
        {"previous", three_servers(), [](ServerList& l) { return show_previous_server(l); }, "[a] b c",
         "show main, save list, redraw"},
        {"move", three_servers(), [](ServerList& l) { return move_server(l, 0, MoveDirection::down); }, "[b] a c",
         "save list, redraw"},
        {"remove the shown", three_servers(), [](ServerList& l) { return remove_server(l, 1); }, "a [c]",
         "-main/2!, show main/3, save list, redraw"},
        {"remove while adding", three_servers(true), [](ServerList& l) { return remove_server(l, 0); }, "[b] c",
         "-main!, save list, redraw"},
        {"remove one that waits", three_servers(false, true), [](ServerList& l) { return remove_server(l, 2); },
         "a [b]", "+main/3, -main/3!, show main/2, save list, redraw"},
        {"begin adding", three_servers(), [](ServerList& l) { return begin_adding(l); }, "a [b] c",
         "+main/4:add, show main/4, redraw"},
        {"begin adding again", three_servers(true), [](ServerList& l) { return begin_adding(l); }, "a [b] c",
         "show main/4, redraw"},
        {"begin adding to one server", list_of({"a"}), [](ServerList& l) { return begin_adding(l); }, "[a]",
         "+main/2:add, show main/2, redraw"},
        {"begin adding without a server", ServerList{}, [](ServerList& l) { return begin_adding(l); }, "", ""},
        {"cancel adding", three_servers(true), [](ServerList& l) { return cancel_adding(l); }, "a [b] c",
         "-main/4, show main/2, redraw"},
        {"add in the adding view", three_servers(true),
         [](ServerList& l) { return add_server_in_view(l, "main/4", origin("d")); }, "a b c [d]",
         "load main/4 new"},
        {"add one listed", three_servers(true), [](ServerList& l) { return add_server_in_view(l, "main/4", origin("a")); },
         "[a] b c", "-main/4, show main, save list, redraw"},
        {"replace the shown", three_servers(), [](ServerList& l) { return replace_shown_server(l, origin("d")); },
         "a [d] c", "load main/2 new"},
        {"replace with one listed", three_servers(),
         [](ServerList& l) { return replace_shown_server(l, origin("c")); }, "a b [c]",
         "load main/2, show main/3, save list, redraw"},
        {"a count with several", three_servers(), [](ServerList& l) { return set_view_unread(l, "main/3", 2); },
         "a [b] c", "redraw"},
        {"a count with one", list_of({"a"}), [](ServerList& l) { return set_view_unread(l, "", 2); }, "[a]", ""},
    };
    for (const auto& c : cases) {
        // The table is const and the operations change the list they get, so each works on a copy.
        // The effects line must run first, because describe then looks at the list after the
        // operation.
        auto list = c.list;
        EXPECT_EQ(effects(c.operation(list)), c.want_effects) << c.name;
        EXPECT_EQ(describe(list), c.want_list) << c.name;
    }
}

TEST(ServerListTest, OneSeveralAndTheStripAreToldApart) {
    EXPECT_FALSE(list_of({"a"}).several_listed());
    EXPECT_FALSE(list_of({"a"}).shows_strip());
    auto adding = list_of({"a"});
    // The connect page for another server is enough for the strip to show, although just one
    // server is listed.
    adding.adding = "main/2";
    EXPECT_FALSE(adding.several_listed());
    EXPECT_TRUE(adding.shows_strip());
    EXPECT_TRUE(three_servers().several_listed());
}

TEST(ServerListTest, AViewShowsItsOwnServerOrTheOneServer) {
    auto adding = list_of({"a"});
    // This names the view of the only server main, so that the connect page in main/2 can be told
    // apart from it.
    assign_views(adding);
    adding.adding = "main/2";
    // With several servers a view must be known by name, where an empty name stands for the first
    // view. With one server an unknown view such as "updater" still gets that server, except for
    // the connect page, which has none yet.
    const struct {
        const char* name;
        ServerList list;
        std::string_view view;
        std::optional<std::string> want;
    } cases[] = {
        {"several, by view", three_servers(), "main/3", "c"},
        {"several, the first view unnamed", three_servers(), "", "a"},
        {"several, no such view", three_servers(), "main/9", std::nullopt},
        {"one without a view yet", list_of({"a"}), "updater", "a"},
        {"one, its view", adding, "main", "a"},
        {"one, the connect page for another", adding, "main/2", std::nullopt},
        {"none", ServerList{}, "main", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto server = server_in_view(c.list, c.view);
        // When no server is found the result is nullopt, which also differs from a server with an
        // empty host.
        EXPECT_EQ(server ? server->url().host_text() : std::nullopt, c.want) << c.name;
    }
}

// A server chosen on the connect page takes its place on trial until its page loads; giving
// it up brings back what was before, as it was. Until then nothing is saved.
TEST(ServerListTest, AConnectionIsConfirmedOnlyByItsOwnFinishedPage) {
    // Only the effects of the last step are compared, so each row ends with the step it is about.
    // A second choice during a trial does not become the state to return to: after "connect d" and
    // "connect e", cancelling gives a, not d. Showing another server also gives the trial up: an
    // added server's view is closed, and a replaced server is loaded again in its own view.
    const struct {
        const char* name;
        ServerList list;
        std::vector<std::string> steps;  // "connect X", "add X", "replace X", "cancel", or a finished address
        std::string want_list;
        std::string want_effects;  // of the last step
    } cases[] = {
        {"confirmed", list_of({"a"}), {"connect d", "https://d/channels/me"}, "[d]", "save shown"},
        {"another origin", list_of({"a"}), {"connect d", "https://a/"}, "[d]", ""},
        {"cancelled", list_of({"a"}), {"connect d", "connect e", "cancel"}, "[a]", ""},
        {"cancelled without a server before", ServerList{}, {"connect d", "cancel"}, "", ""},
        {"no attempt", list_of({"a"}), {"https://a/"}, "[a]", ""},
        {"added, confirmed", three_servers(true), {"add d", "https://d/"}, "a b c [d]", "save list, redraw, offer"},
        {"added, cancelled", three_servers(true), {"add d", "cancel"}, "a [b] c", "redraw"},
        {"added, another tried in its place, cancelled", three_servers(true), {"add d", "replace e", "cancel"},
         "a [b] c", "redraw"},
        {"added, another confirmed in its place", three_servers(true), {"add d", "replace e", "https://e/"},
         "a b c [e]", "save list, redraw, offer"},
        {"added, then another server shown", three_servers(true), {"add d", "show 0"}, "[a] b c",
         "-main/4, show main, save list, redraw"},
        {"replaced, confirmed", three_servers(), {"replace d", "https://d/"}, "a [d] c", "save list, redraw"},
        {"replaced, cancelled", three_servers(), {"replace d", "cancel"}, "a [b] c", "redraw"},
        {"replaced, then another server shown", three_servers(), {"replace d", "show 2"}, "a b [c]",
         "load main/2 new, show main/3, save list, redraw"},
    };
    for (const auto& c : cases) {
        auto list = c.list;
        // The 5 marks the entry shown at the start. An empty list has no entry at shown, so it is
        // left out.
        if (!list.servers.empty()) list.servers[list.shown].unread = 5;
        ServerListChange last;
        for (const auto& step : c.steps) {
            // The number given to substr is the length of the word and its space, 8 for "connect
            // ". What matches none of the words is taken as the address of a finished page.
            if (step.starts_with("connect ")) {
                last = begin_connection(list, origin(step.substr(8)));
            } else if (step.starts_with("add ")) {
                // main/4 is the connect page's view in three_servers(true), so "add" steps belong
                // only with that list.
                last = add_server_in_view(list, "main/4", origin(step.substr(4)));
            } else if (step.starts_with("replace ")) {
                last = replace_shown_server(list, origin(step.substr(8)));
            } else if (step.starts_with("show ")) {
                last = show_server(list, std::stoul(step.substr(5)));
            } else if (step == "cancel") {
                last = cancel_connection(list);
            } else {
                last = confirm_connection(list, step);
            }
        }
        EXPECT_EQ(describe(list), c.want_list) << c.name;
        EXPECT_EQ(effects(last), c.want_effects) << c.name;
        // In these rows the server shown at the start is shown at the end too. Its count of 5
        // proves that the old entry came back whole, since a new one would start at 0.
        if (c.want_list == "[a]" || c.want_list == "a [b] c") {
            EXPECT_EQ(list.servers[list.shown].unread, 5u) << c.name;
        }
    }
}

// An added server being tried has no button; one tried in place of another leaves that
// other's, until its page has loaded.
TEST(ServerListTest, AServerBeingTriedIsNotListedYet) {
    auto added = three_servers(true);
    add_server_in_view(added, "main/4", origin("d"));
    // The tried server d already stands in the list at index 3, after a, b and c.
    EXPECT_TRUE(is_attempted(added, 3));
    EXPECT_FALSE(is_attempted(added, 1));
    EXPECT_EQ(server_in_view(added, "main/4")->url().host(), "d");
    // Moving c down would swap it with d, which is still on trial, so c counts as the last.
    EXPECT_FALSE(move_server(added, 2, MoveDirection::down));
    cancel_connection(added);
    // Cancelling turns main/4 back into the connect page instead of closing it, so the user can
    // choose another server there.
    EXPECT_EQ(added.adding, std::optional<std::string>("main/4"));
    EXPECT_FALSE(added.connecting);

    auto replaced = three_servers();
    replace_shown_server(replaced, origin("d"));
    EXPECT_TRUE(is_attempted(replaced, 1));
    // The replaced entry is kept inside the attempt, which is where cancelling gets it back from.
    EXPECT_EQ(replaced.connecting->previous->origin.url().host(), "b");
    EXPECT_TRUE(on_attempted_server(replaced, "https://d/x"));
    // While d is tried in its place, an address of b does not count as the attempted server's.
    EXPECT_FALSE(on_attempted_server(replaced, "https://b/x"));
}

}  // namespace
}  // namespace velmo
