/*
 * Checks for which servers and installations an updater is made, and what it then holds.
 * UpdateCheckTest passes make_updater() a program path, among them one inside a temporary bundle,
 * while BuildUpdaterTest takes the server from the application's state. Together they fix the
 * order of the answers: no server is a success without an updater, then the scheme is judged, then
 * the install place.
 */
#include <gtest/gtest.h>

#include "app_fixture.hpp"

#include "fake_shell.hpp"
#include "temp_folder.hpp"
#include "updater/bundle_marker.hpp"
#include "updater/install_place.hpp"
#include "updater/update_check.hpp"

namespace velmo {
namespace {

using namespace std::chrono_literals;
using testing::FakeShell;
using testing::TempFolder;
using testing::write_text;

class UpdateCheckTest : public ::testing::Test {
protected:
    UpdateCheckTest() {
        // The marker is the only file written; there is no program at bundle/velmo, so these tests
        // need make_updater() to work from the path alone.
        write_text(bundle / BUNDLE_MARKER_FILE, R"({"identifier": "chat.velmo.client", "version": "0.3.6"})");
    }
    static ServerOrigin origin(std::string_view text) { return normalize_server_url(text).value(); }

    TempFolder temp;
    // Members are initialized in the order of declaration, so temp has to stay above the paths
    // built from it.
    std::filesystem::path bundle = temp.path() / "velmo";
    std::filesystem::path program = bundle / "velmo";
};

TEST_F(UpdateCheckTest, TheEndpointIsTheManifestPathAtTheServersOrigin) {
    // Path, query and fragment of the server address must not reach the endpoint, but port 8443
    // must.
    const auto updater = make_updater(origin("https://chat.example.com:8443/team/x?y#z"), app_config(), program, 8s);
    ASSERT_TRUE(updater.ok()) << updater.error();
    EXPECT_EQ(updater.value().endpoint, "https://chat.example.com:8443/downloads/desktop/latest.json");
    EXPECT_EQ(updater.value().current_version, app_config().version);
    EXPECT_EQ(updater.value().public_key, app_config().updater_public_key);
    EXPECT_EQ(updater.value().timeout, 8s);
    EXPECT_EQ(updater.value().install_place, bundle);
}

TEST_F(UpdateCheckTest, APlainHttpServerNeverGetsAnUpdaterWhateverTheInstallation) {
    // Only the first path is a bundle. The same error for all three shows that the scheme is
    // judged before the place.
    for (const std::filesystem::path& where : {program, std::filesystem::path("/usr/bin/velmo"), std::filesystem::path()}) {
        const auto updater = make_updater(origin("http://127.0.0.1:8065"), app_config(), where, std::nullopt);
        ASSERT_FALSE(updater.ok());
        EXPECT_EQ(updater.error(), HTTPS_ONLY);
    }
}

TEST_F(UpdateCheckTest, TheInstallPlaceDecidesAfterTheScheme) {
    const auto packaged = make_updater(origin("https://chat.example.com"), app_config(), "/usr/bin/velmo", std::nullopt);
    ASSERT_FALSE(packaged.ok());
    EXPECT_EQ(packaged.error(), UPDATES_THROUGH_PACKAGE_MANAGER);
    const auto unknown = make_updater(origin("https://chat.example.com"), app_config(), "", std::nullopt);
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error(), NO_EXTRACT_PATH);
}

class BuildUpdaterTest : public testing::AppTest {
protected:
    static ServerOrigin origin(std::string_view text) { return normalize_server_url(text).value(); }
};

TEST_F(BuildUpdaterTest, BuildUpdaterReadsTheCurrentServer) {
    const auto none = build_updater(app, update_server(app), 8s);
    ASSERT_TRUE(none.ok()) << none.error();
    EXPECT_EQ(none.value(), std::nullopt);

    state.servers = testing::one_server(origin("http://localhost:8065"));
    const auto insecure = build_updater(app, update_server(app), 8s);
    ASSERT_FALSE(insecure.ok());
    EXPECT_EQ(insecure.error(), HTTPS_ONLY);

    // The test program runs from the build folder: no bundle of the application.
    state.servers = testing::one_server(origin("https://chat.example.com"));
    const auto secure = build_updater(app, update_server(app), 8s);
    ASSERT_FALSE(secure.ok());
    EXPECT_EQ(secure.error(), NOT_A_BUNDLE_COPY);
}

}  // namespace
}  // namespace velmo
