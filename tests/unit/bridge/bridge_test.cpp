/*
 * Sends page messages through handle_page_message and checks which of them reach a command or a
 * window. A message names its window, the frame's address and origin, the address the bridge was
 * installed for and the address the window shows; the tests vary these one at a time against the
 * built-in grants and one server grant. Commands end in a recorder and window operations in the
 * fake shell, so a refusal is checked both by its text and by the absence of a recorded call.
 * Large arguments are left as shell tasks, which run only when a test runs them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "bridge/built_in_grants.hpp"
#include "bridge/page_request.hpp"
#include "commands/command_table.hpp"
#include "fake_shell.hpp"

namespace velmo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* CONNECT_PAGE = "velmo-ui://app/index.html";
constexpr const char* LAUNCH_PAGE = "velmo-ui://app/updater.html";
constexpr const char* SERVER_PAGE = "http://localhost:3000/channels/me";

// Answers every command it knows with its own name, and records the calls it got.
class RecordingCommands {
public:
    std::vector<std::string> calls;
    bool knows_commands = true;
    bool throws = false;

    std::optional<Reply> run(const Call& call) {
        // The call is noted before the outcome is chosen, so failing and unknown commands leave an
        // entry too. dump() writes object members in alphabetical order, which is why expected
        // strings have body before title.
        calls.push_back(call.command + " " + call.args.dump() + " " + call.window_label + " " + call.frame_url);
        // Checked before knows_commands, so a test that sets both gets the exception.
        if (throws) throw std::runtime_error("boom");
        if (!knows_commands) return std::nullopt;
        return Reply{true, call.command};
    }
};

class BridgeTest : public ::testing::Test {
protected:
    BridgeTest() {
        shell.window_urls = {{"main", SERVER_PAGE}, {"updater", LAUNCH_PAGE}};
        // Plays the part of the connected server's grant. It leaves out the permission for
        // connect, and local = true extends it to the built-in pages in the main window, which is
        // how the connect page may call notify.
        EXPECT_TRUE(grants.add(Capability{
            .identifier = "server-http---localhost-3000",
            .windows = {"main"},
            .remote_patterns = {"http://localhost:3000", "http://localhost:3000/*"},
            .local = true,
            .permissions = {"allow-notify", "allow-change-server", "allow-app-version",
                            std::string(PERMISSION_START_DRAGGING), std::string(PERMISSION_IS_MAXIMIZED)},
        }));
    }

    // The engine's origin of a document; the same as its address's unless a test says otherwise.
    static std::string origin_of(const char* url) {
        // Answers without a trailing slash, as origins are written. An address that matches none
        // of the prefixes, such as about:blank, gets "null", the written form of an opaque origin.
        std::string text(url);
        if (text.starts_with("velmo-ui://")) return "velmo-ui://app";
        if (text.starts_with("http://localhost:3000")) return "http://localhost:3000";
        if (text.starts_with("https://other.example")) return "https://other.example";
        return "null";
    }

    // Unless told otherwise, the installing address and the window's address equal the frame's,
    // which describes a plain top-level page. Tests override one of them to set it apart from the
    // rest.
    static PageMessage message(const char* window, const char* kind, const char* name, const char* args,
                               const char* url, const char* installed = nullptr, const char* view = nullptr) {
        return PageMessage{window, kind, name, args, url, installed ? installed : url, origin_of(url),
                           view ? view : url};
    }

    // The one answer to the message, once the work it left for the workers has run.
    Reply handle(const PageMessage& page_message) {
        std::vector<Reply> replies;
        handle_page_message(page_message, routes, [&](Reply reply) { replies.push_back(std::move(reply)); });
        // Calls with large arguments are answered only from a queued task, so the queue has to run
        // before the replies are counted.
        shell.run_queued_tasks();
        EXPECT_EQ(replies.size(), 1u);
        // The count above is a non-fatal check, so an empty list must still give something to
        // return.
        return replies.empty() ? Reply{} : replies.front();
    }

    // What the shell was asked to do to windows.
    std::vector<std::string> window_calls() const {
        std::vector<std::string> calls;
        for (const auto& call : shell.calls()) {
            // The fake shell records other calls as well; window operations are known by entries
            // such as "hide_window main".
            if (call.find("_window ") != std::string::npos) calls.push_back(call);
        }
        return calls;
    }

    Reply invoke(const char* window, const char* url, const char* command, const char* args = "{}",
                 const char* installed = nullptr) {
        return handle(message(window, "invoke", command, args, url, installed));
    }

    Reply operate(const char* window, const char* url, const char* operation) {
        return handle(message(window, "window", operation, "", url));
    }

    GrantRegistry grants{built_in_capabilities(), command_permissions()};
    RecordingCommands events;
    testing::FakeShell shell;
    LargeCallsInFlight large_calls;
    // Built from the members above, so it has to stay last: members are initialised in the order
    // they are declared.
    PageCallRoutes routes{grants, shell, shell, [this](const Call& call) { return events.run(call); }, large_calls};
};

// A name that no command has, or one in the wrong case such as App_version, gets the same refusal
// as an existing command that was not granted. The window counts as well as the page: app_version
// is granted to the main window by the server's grant, and the launch page in the updater window
// does not get it.
TEST_F(BridgeTest, CallsReachTheDispatcherOnlyWhenGranted) {
    struct Case {
        const char* window;
        const char* url;
        const char* command;
        bool reaches;
    };
    const Case cases[] = {
        {"main", CONNECT_PAGE, "connect", true},
        {"main", CONNECT_PAGE, "notify", true},  // the server's grant includes the local pages
        {"updater", LAUNCH_PAGE, "startup_status", true},
        {"updater", LAUNCH_PAGE, "app_version", false},
        {"main", SERVER_PAGE, "notify", true},
        {"main", SERVER_PAGE, "connect", false},
        {"main", SERVER_PAGE, "startup_status", false},
        {"main", SERVER_PAGE, "no_such_command", false},
        {"main", SERVER_PAGE, "App_version", false},
        {"main", "https://other.example/", "notify", false},
        {"main", "about:blank", "notify", false},
        {"main", "data:text/html,x", "app_version", false},
    };
    for (const auto& c : cases) {
        // The recorder collects across cases, so it is emptied for the count below to concern this
        // call alone.
        events.calls.clear();
        Reply reply = invoke(c.window, c.url, c.command);
        if (c.reaches) {
            EXPECT_TRUE(reply.ok) << c.window << " " << c.url << " " << c.command;
            EXPECT_EQ(reply.value, c.command);
            EXPECT_EQ(events.calls.size(), 1u);
        } else {
            EXPECT_FALSE(reply.ok) << c.window << " " << c.url << " " << c.command;
            EXPECT_EQ(reply.value, std::string("Command ") + c.command + " not allowed by ACL");
            EXPECT_THAT(events.calls, IsEmpty());
        }
    }
}

TEST_F(BridgeTest, TheCallCarriesTheEnginesCallerAndTheArguments) {
    invoke("main", SERVER_PAGE, "notify", R"({"title":"t","body":"b"})");
    // The arguments come out sorted, though the page sent title first. Window and address are
    // those of the message, not something the page put in its arguments.
    EXPECT_THAT(events.calls, ElementsAre(R"(notify {"body":"b","title":"t"} main )" + std::string(SERVER_PAGE)));
}

TEST_F(BridgeTest, BothTheCurrentAndTheInstallingDocumentMustBeGranted) {
    // A bridge object kept from the server's page after the frame moved on to the connect page.
    Reply stale = invoke("main", CONNECT_PAGE, "connect", R"({"url":"x"})", SERVER_PAGE);
    EXPECT_FALSE(stale.ok);
    EXPECT_EQ(stale.value, "Command connect not allowed by ACL");
    // The two addresses may differ in path, because the server's grant covers both /other and
    // /channels/me.
    Reply same_origin = invoke("main", "http://localhost:3000/other", "notify", "{}", SERVER_PAGE);
    EXPECT_TRUE(same_origin.ok);
}

TEST_F(BridgeTest, UnhandledFailingAndMalformedCalls) {
    events.knows_commands = false;
    // The command is granted here, so the call gets as far as the dispatcher; its empty result
    // turns into "not found" instead of the refusal.
    Reply not_found = invoke("main", SERVER_PAGE, "app_version");
    EXPECT_FALSE(not_found.ok);
    EXPECT_EQ(not_found.value, "Command app_version not found");

    events.throws = true;
    Reply failed = invoke("main", SERVER_PAGE, "app_version");
    EXPECT_FALSE(failed.ok);
    // The exception's own text, "boom", does not reach the page.
    EXPECT_EQ(failed.value, "Command app_version failed");

    // The recorder still throws at this point, so a call that got through would answer "failed";
    // "Malformed" shows that it was stopped before.
    for (const char* args : {"{", ""}) {
        Reply malformed = invoke("main", SERVER_PAGE, "notify", args);
        EXPECT_FALSE(malformed.ok);
        EXPECT_EQ(malformed.value, "Malformed bridge call");
    }
    // A message that is neither an invoke nor a window operation gets the same answer as
    // unreadable arguments.
    EXPECT_EQ(handle(message("main", "other", "notify", "{}", SERVER_PAGE)).value, "Malformed bridge call");
    Reply unknown = operate("main", SERVER_PAGE, "setTitle");
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.value, "Window operation setTitle not found");
}

// toggleMaximize and toggleMaximizeByDrag lead to the same shell call but need different
// permissions: the launch page may do it by dragging only. A refused operation must leave the
// shell without a window call.
TEST_F(BridgeTest, WindowOperationsNeedTheirOwnPermissions) {
    struct Case {
        const char* window;
        const char* url;
        const char* operation;
        const char* performed;  // nullptr: refused
    };
    const Case cases[] = {
        {"main", CONNECT_PAGE, "close", "hide"},  // the desktop shows the tray
        {"main", CONNECT_PAGE, "minimize", "minimize"},
        {"main", CONNECT_PAGE, "toggleMaximize", "toggle_maximize"},
        {"main", CONNECT_PAGE, "toggleMaximizeByDrag", "toggle_maximize"},
        {"updater", LAUNCH_PAGE, "startDragging", "start_dragging"},
        {"updater", LAUNCH_PAGE, "toggleMaximizeByDrag", "toggle_maximize"},
        {"updater", LAUNCH_PAGE, "close", nullptr},
        {"updater", LAUNCH_PAGE, "minimize", nullptr},
        {"updater", LAUNCH_PAGE, "toggleMaximize", nullptr},
        {"main", SERVER_PAGE, "startDragging", "start_dragging"},
        {"main", SERVER_PAGE, "close", nullptr},
        {"main", "about:blank", "startDragging", nullptr},
        {"main", "https://other.example/", "isMaximized", nullptr},
    };
    for (const auto& c : cases) {
        shell.clear_calls();
        Reply reply = operate(c.window, c.url, c.operation);
        if (c.performed) {
            EXPECT_TRUE(reply.ok) << c.window << " " << c.operation;
            EXPECT_TRUE(reply.value.is_null());
            EXPECT_THAT(window_calls(), ElementsAre(std::string(c.performed) + "_window " + c.window));
        } else {
            EXPECT_FALSE(reply.ok) << c.window << " " << c.operation;
            EXPECT_EQ(reply.value, std::string("Window operation ") + c.operation + " not allowed by ACL");
            EXPECT_THAT(window_calls(), IsEmpty());
        }
    }
    shell.maximized = true;
    // This operation answers with a value, while the ones in the table answer null. None of them
    // passes through the command dispatcher, so the recorder stays empty.
    EXPECT_EQ(operate("main", SERVER_PAGE, "isMaximized").value, true);
    EXPECT_THAT(events.calls, IsEmpty());
}

// The origin has to match exactly: another port, an added trailing slash, an empty string and
// "null" are each refused, even though the address itself is one that has the grant.
TEST_F(BridgeTest, ADocumentWhoseEngineOriginIsNotItsAddressesGetsNothing) {
    struct Case {
        const char* window;
        const char* url;
        const char* origin;
        const char* command;
        bool reaches;
    };
    const Case cases[] = {
        {"main", SERVER_PAGE, "http://localhost:3000", "notify", true},
        // A sandboxed frame, or a page served with a sandbox policy.
        {"main", SERVER_PAGE, "null", "notify", false},
        {"main", SERVER_PAGE, "null", "app_version", false},
        {"main", SERVER_PAGE, "", "notify", false},
        {"main", SERVER_PAGE, "http://localhost:3001", "notify", false},
        {"main", SERVER_PAGE, "http://localhost:3000/", "notify", false},
        {"main", CONNECT_PAGE, "velmo-ui://app", "connect", true},
        {"main", CONNECT_PAGE, "null", "connect", false},
        {"main", CONNECT_PAGE, "http://localhost:3000", "current_server", false},
        {"updater", LAUNCH_PAGE, "null", "startup_status", false},
    };
    for (const auto& c : cases) {
        events.calls.clear();
        auto page = message(c.window, "invoke", c.command, "{}", c.url);
        // message() has filled in the origin that fits the address; this replaces it with the one
        // under test.
        page.frame_origin = c.origin;
        Reply reply = handle(page);
        EXPECT_EQ(reply.ok, c.reaches) << c.url << " " << c.origin << " " << c.command;
        EXPECT_EQ(events.calls.size(), c.reaches ? 1u : 0u) << c.url << " " << c.origin;
    }
    // The server's page may drag the window, as its grant says, so only the changed origin can
    // cause this refusal.
    auto window_operation = message("main", "window", "startDragging", "", SERVER_PAGE);
    window_operation.frame_origin = "null";
    EXPECT_EQ(handle(window_operation).value, "Window operation startDragging not allowed by ACL");
    EXPECT_THAT(window_calls(), IsEmpty());
}

// The view is the address the window itself shows. It need not equal the frame's address, only be
// covered by the same grant: /channels/other passes for a frame at /channels/me. An empty one is
// covered by no grant.
TEST_F(BridgeTest, TheWindowsOwnAddressMustBeCoveredByTheSameGrant) {
    struct Case {
        const char* window;
        const char* url;
        const char* view;
        const char* command;
        bool reaches;
    };
    const Case cases[] = {
        // A built-in page framed by the server's page keeps none of the built-in pages' rights.
        {"main", CONNECT_PAGE, SERVER_PAGE, "connect", false},
        {"main", CONNECT_PAGE, SERVER_PAGE, "current_server", false},
        {"main", LAUNCH_PAGE, SERVER_PAGE, "connect", false},
        {"updater", LAUNCH_PAGE, SERVER_PAGE, "startup_status", false},
        // The web process claims a page that the window does not show.
        {"main", SERVER_PAGE, "https://other.example/", "notify", false},
        {"main", SERVER_PAGE, "", "notify", false},
        {"main", CONNECT_PAGE, "", "connect", false},
        {"main", SERVER_PAGE, "http://localhost:3000/channels/other", "notify", true},
        {"main", CONNECT_PAGE, CONNECT_PAGE, "connect", true},
        {"updater", LAUNCH_PAGE, LAUNCH_PAGE, "startup_status", true},
    };
    for (const auto& c : cases) {
        events.calls.clear();
        Reply reply = handle(message(c.window, "invoke", c.command, "{}", c.url, nullptr, c.view));
        EXPECT_EQ(reply.ok, c.reaches) << c.url << " in " << c.view << " " << c.command;
        if (!c.reaches) {
            EXPECT_EQ(reply.value, std::string("Command ") + c.command + " not allowed by ACL");
        }
        EXPECT_EQ(events.calls.size(), c.reaches ? 1u : 0u);
    }
    // The connect page may close the main window when it is the page shown there, so the server's
    // address as the view is what refuses it here.
    Reply framed_close = handle(message("main", "window", "close", "", CONNECT_PAGE, nullptr, SERVER_PAGE));
    EXPECT_FALSE(framed_close.ok);
    EXPECT_THAT(window_calls(), IsEmpty());
}

TEST_F(BridgeTest, ArgumentsAreReadOnlyForAGrantedCallAndOnlyUpToTheCommandsLimit) {
    // Not JSON at all: an ungranted caller is refused before anything is parsed.
    const std::string huge(PICTURE_ARGUMENTS_BYTES + 1, '[');
    Reply ungranted = invoke("main", "https://other.example/", "notify", huge.c_str());
    EXPECT_EQ(ungranted.value, "Command notify not allowed by ACL");
    Reply unknown = invoke("main", SERVER_PAGE, "no_such_command", huge.c_str());
    EXPECT_EQ(unknown.value, "Command no_such_command not allowed by ACL");

    Reply too_large = invoke("main", SERVER_PAGE, "notify", huge.c_str());
    EXPECT_FALSE(too_large.ok);
    EXPECT_EQ(too_large.value, "The arguments of command notify are too large");
    // A command that takes no picture accepts only small arguments.
    const std::string padded = R"({"junk":")" + std::string(SMALL_ARGUMENTS_BYTES, 'x') + R"("})";
    EXPECT_EQ(invoke("main", SERVER_PAGE, "app_version", padded.c_str()).value,
              "The arguments of command app_version are too large");
    EXPECT_THAT(events.calls, IsEmpty());

    // The largest picture a page may send, written as JSON, is within the limit.
    std::string picture = R"({"title":"t","body":"b","image":[)";
    // 255 has the most digits a byte can need. Two million of them take 3 + 4 * 1,999,999 =
    // 7,999,999 bytes with their commas, and the text around them adds 35.
    for (int i = 0; i < 2'000'000; ++i) picture += i == 0 ? "255" : ",255";
    picture += "]}";
    ASSERT_LT(picture.size(), PICTURE_ARGUMENTS_BYTES);
    EXPECT_TRUE(invoke("main", SERVER_PAGE, "notify", picture.c_str()).ok);
    EXPECT_THAT(events.calls, ::testing::SizeIs(1));
}

// Members a command does not declare are skipped while reading, whatever their size.
TEST_F(BridgeTest, OnlyTheDeclaredMembersAreKept) {
    // Both a nested object and a long string are undeclared here, and one stands between the
    // declared members, so reading has to carry on correctly after it.
    const std::string junk = R"({"title":"t","extra":{"deep":[1,2,3]},"body":"b","more":")" + std::string(100'000, 'x') +
                             R"("})";
    EXPECT_TRUE(invoke("main", SERVER_PAGE, "notify", junk.c_str()).ok);
    EXPECT_THAT(events.calls, ElementsAre(R"(notify {"body":"b","title":"t"} main http://localhost:3000/channels/me)"));
}

// A page's close puts the main window away, never ends the client.
TEST_F(BridgeTest, APagesCloseHidesOrMinimisesTheMainWindow) {
    // With a tray the window can be hidden, as the tray brings it back; without one it is
    // minimised so that it stays within reach. In both cases no exit status is set.
    for (const bool tray_host : {true, false}) {
        shell.tray_host = tray_host;
        shell.clear_calls();
        EXPECT_TRUE(operate("main", CONNECT_PAGE, "close").ok);
        EXPECT_THAT(window_calls(), ElementsAre(tray_host ? "hide_window main" : "minimize_window main"));
        EXPECT_FALSE(shell.exit_status);
    }
}

// Large calls are read on a worker, a few per view at a time; the rest of a flood is refused
// at once instead of queued, and a cheap call made meanwhile is answered at once, on the
// event loop, before any of them.
TEST_F(BridgeTest, AFloodOfLargeCallsIsBoundedAndACheapCallIsAnsweredMeanwhile) {
    std::string large = R"({"title":"t","body":"b","image":[)";
    // The numbers take 3 * 20,000 = 60,000 bytes, enough to count as large; the assertion below
    // keeps that true if the limit changes.
    for (int i = 0; i < 20'000; ++i) large += i == 0 ? "137" : ",80";
    large += "]}";
    ASSERT_GT(large.size(), SMALL_ARGUMENTS_BYTES);
    std::vector<std::string> answered;
    auto answer_as = [&](std::string name) {
        // The name is copied into the callback, which for large calls runs only later, when the
        // queue does.
        return [&answered, name](Reply reply) { answered.push_back(reply.ok ? name : reply.value.get<std::string>()); };
    };
    const std::string refused = "Command notify refused: this page has too many calls with large arguments in progress";
    const unsigned sent = MAX_LARGE_CALLS_PER_VIEW + 3;
    for (unsigned i = 0; i < sent; ++i) {
        // Called directly, because handle() would run the queue after each message and the calls
        // would never pile up.
        handle_page_message(message("main", "invoke", "notify", large.c_str(), SERVER_PAGE), routes, answer_as("notify"));
    }
    handle_page_message(message("main", "invoke", "app_version", "{}", SERVER_PAGE), routes, answer_as("app_version"));
    // Three calls over the limit give three refusals, given at once and in order. The accepted
    // calls have no answer yet, and the cheap call already has one.
    EXPECT_EQ(answered, (std::vector<std::string>{refused, refused, refused, "app_version"}));
    EXPECT_EQ(shell.queued_tasks.size(), std::size_t{MAX_LARGE_CALLS_PER_VIEW});

    shell.run_queued_tasks();
    // One answer per message: the large calls, refused or not, and the cheap one.
    EXPECT_EQ(answered.size(), sent + 1);
    EXPECT_EQ(std::count(answered.begin(), answered.end(), "notify"), MAX_LARGE_CALLS_PER_VIEW);
    // Once answered, the view may send large calls again.
    handle_page_message(message("main", "invoke", "notify", large.c_str(), SERVER_PAGE), routes, answer_as("notify"));
    shell.run_queued_tasks();
    EXPECT_EQ(answered.back(), "notify");
    // No entry is left for the view once its large calls are answered, so the count does not grow
    // from one flood to the next.
    EXPECT_THAT(large_calls, IsEmpty());
}

}  // namespace
}  // namespace velmo
