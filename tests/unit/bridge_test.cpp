/*
 * Takes page requests through parsing, the grant check and the dispatch to a command or a window
 * operation, and checks the reply at the end. The grants are the built-in capabilities plus one
 * for a local server, while the command runner and the window are fakes that record what reaches
 * them. A test therefore looks at two things: the reply the page gets, and whether anything was
 * called behind it. The fakes only append to their lists, so the table tests clear the list before
 * each case.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "bridge/built_in_grants.hpp"
#include "bridge/page_request.hpp"
#include "commands/command_table.hpp"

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
    // One line per call: command, arguments as JSON, window label and frame address, separated by
    // spaces.
    std::vector<std::string> calls;
    bool knows_commands = true;
    bool throws = false;

    // The call is recorded before either flag is looked at, so a failing or unknown command still
    // counts as having arrived. Throwing is checked first and wins when both flags are set. An
    // empty result means the command is not known here, which the page sees as "not found".
    std::optional<Reply> run(const Call& call) {
        calls.push_back(call.command + " " + call.args.dump() + " " + call.window_label + " " + call.frame_url);
        if (throws) throw std::runtime_error("boom");
        if (!knows_commands) return std::nullopt;
        return Reply{true, call.command};
    }
};

// Records the C++ method name, not the operation name the page sends: "startDragging" arrives as
// "start_dragging".
class RecordingWindow : public WindowControl {
public:
    std::vector<std::string> calls;
    // The answer to is_maximized(), set by the test; toggle_maximize() leaves it as it is.
    bool maximized = false;

    void start_dragging() override { calls.push_back("start_dragging"); }
    void toggle_maximize() override { calls.push_back("toggle_maximize"); }
    void minimize() override { calls.push_back("minimize"); }
    bool is_maximized() override {
        calls.push_back("is_maximized");
        return maximized;
    }
    void close() override { calls.push_back("close"); }
};

class BridgeTest : public ::testing::Test {
protected:
    // Adds the server's capability on top of the built-in ones. It holds three commands and two
    // window operations, so "connect" or "close" from the server's page must be refused. The two
    // patterns cover the bare origin and the paths below it.
    BridgeTest() {
        EXPECT_TRUE(grants.add(Capability{
            .identifier = "server-http---localhost-3000",
            .windows = {"main"},
            .remote_patterns = {"http://localhost:3000", "http://localhost:3000/*"},
            .local = true,
            .permissions = {"allow-notify", "allow-change-server", "allow-app-version",
                            std::string(PERMISSION_START_DRAGGING), std::string(PERMISSION_IS_MAXIMIZED)},
        }));
    }

    // Sends a command as the given window and page. Without an installed address, the document
    // that installed the bridge is taken to be the current one. Pass only requests that parse: the
    // check does not stop the function, and value() is read right after it.
    Reply invoke(const char* window, const char* url, const char* command, const char* args = "{}",
                 const char* installed = nullptr) {
        auto request = parse_page_request(KIND_INVOKE, command, args, url, installed ? installed : url);
        EXPECT_TRUE(request) << command;
        return handle_page_request(request.value(), window, grants, runner, window_control);
    }

    // Sends a window operation. The empty arguments are accepted for this kind, whereas a command
    // with empty arguments does not parse.
    Reply operate(const char* window, const char* url, const char* operation) {
        auto request = parse_page_request(KIND_WINDOW, operation, "", url, url);
        EXPECT_TRUE(request) << operation;
        return handle_page_request(request.value(), window, grants, runner, window_control);
    }

    GrantRegistry grants{built_in_capabilities(), command_permissions()};
    RecordingCommands events;
    // Goes through this fixture's events at the time of the call, so a flag changed in the middle
    // of a test counts from the next call on.
    CommandRunner runner = [this](const Call& call) { return events.run(call); };
    RecordingWindow window_control;
};

TEST_F(BridgeTest, CallsReachTheDispatcherOnlyWhenGranted) {
    struct Case {
        const char* window;
        const char* url;
        const char* command;
        bool reaches;
    };
    // A command needs a grant for both its window and its page: app_version is granted to the
    // server's page in "main", yet refused to the launch page in "updater". Names are compared
    // with their case, so "App_version" is refused. An unknown command gets the same refusal as
    // one that is merely not granted.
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
        events.calls.clear();
        Reply reply = invoke(c.window, c.url, c.command);
        if (c.reaches) {
            EXPECT_TRUE(reply.ok) << c.window << " " << c.url << " " << c.command;
            EXPECT_EQ(reply.value, c.command);
            EXPECT_EQ(events.calls.size(), 1u);
        } else {
            EXPECT_FALSE(reply.ok) << c.window << " " << c.url << " " << c.command;
            EXPECT_EQ(reply.value, std::string("Command ") + c.command + " not allowed by ACL");
            // A refusal must come before the runner is asked, not after the command has already
            // run.
            EXPECT_THAT(events.calls, IsEmpty());
        }
    }
}

// The arguments are parsed and written out again, not passed on as text: the page sends title
// before tag, and the recorded call has tag before title.
TEST_F(BridgeTest, TheCallCarriesTheEnginesCallerAndTheArguments) {
    invoke("main", SERVER_PAGE, "notify", R"({"title":"t","tag":1})");
    EXPECT_THAT(events.calls, ElementsAre(R"(notify {"tag":1,"title":"t"} main )" + std::string(SERVER_PAGE)));
}

TEST_F(BridgeTest, BothTheCurrentAndTheInstallingDocumentMustBeGranted) {
    // A bridge object kept from the server's page after the frame moved on to the connect page.
    Reply stale = invoke("main", CONNECT_PAGE, "connect", R"({"url":"x"})", SERVER_PAGE);
    EXPECT_FALSE(stale.ok);
    EXPECT_EQ(stale.value, "Command connect not allowed by ACL");
    // The two addresses need not be equal. Here they differ in path, but the server's patterns
    // cover both.
    Reply same_origin = invoke("main", "http://localhost:3000/other", "notify", "{}", SERVER_PAGE);
    EXPECT_TRUE(same_origin.ok);
}

// Uses app_version, which the server's page may call, so that the replies come from the runner's
// result and not from the grant check.
TEST_F(BridgeTest, UnhandledFailingAndMalformedCalls) {
    events.knows_commands = false;
    Reply not_found = invoke("main", SERVER_PAGE, "app_version");
    EXPECT_FALSE(not_found.ok);
    EXPECT_EQ(not_found.value, "Command app_version not found");

    // knows_commands is still false here, but the fake throws before it looks at that flag. The
    // page is told that the command failed, without the exception's text "boom".
    events.throws = true;
    Reply failed = invoke("main", SERVER_PAGE, "app_version");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.value, "Command app_version failed");

    // Incomplete JSON, no JSON at all and an unknown kind are each turned down while parsing,
    // before any grant or runner is involved.
    EXPECT_FALSE(parse_page_request(KIND_INVOKE, "notify", "{", SERVER_PAGE, SERVER_PAGE));
    EXPECT_FALSE(parse_page_request(KIND_INVOKE, "notify", "", SERVER_PAGE, SERVER_PAGE));
    EXPECT_FALSE(parse_page_request("other", "notify", "{}", SERVER_PAGE, SERVER_PAGE));
    // An unknown operation is already refused by the parser, so its message says "not found" and
    // not "not allowed". The assertion is fatal because error() may be read only from a failed
    // result.
    auto unknown = parse_page_request(KIND_WINDOW, "setTitle", "", SERVER_PAGE, SERVER_PAGE);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "Window operation setTitle not found");
}

TEST_F(BridgeTest, WindowOperationsNeedTheirOwnPermissions) {
    struct Case {
        const char* window;
        const char* url;
        const char* operation;
        const char* performed;  // nullptr: refused
    };
    // toggleMaximize and toggleMaximizeByDrag end in the same window method but have separate
    // permissions: the updater window may do the second and not the first.
    const Case cases[] = {
        {"main", CONNECT_PAGE, "close", "close"},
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
        window_control.calls.clear();
        Reply reply = operate(c.window, c.url, c.operation);
        if (c.performed) {
            EXPECT_TRUE(reply.ok) << c.window << " " << c.operation;
            // These operations have nothing to report, so success carries null; isMaximized, which
            // returns a value, is checked after the loop.
            EXPECT_TRUE(reply.value.is_null());
            EXPECT_THAT(window_control.calls, ElementsAre(c.performed));
        } else {
            EXPECT_FALSE(reply.ok) << c.window << " " << c.operation;
            EXPECT_EQ(reply.value, std::string("Window operation ") + c.operation + " not allowed by ACL");
            EXPECT_THAT(window_control.calls, IsEmpty());
        }
    }
    window_control.maximized = true;
    EXPECT_EQ(operate("main", SERVER_PAGE, "isMaximized").value, true);
    // Window operations go straight to the window control and must not pass through the command
    // runner.
    EXPECT_THAT(events.calls, IsEmpty());
}

}  // namespace
}  // namespace velmo
