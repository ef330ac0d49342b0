/*
 * Checks the three steps of a download: whether it may start, which file name the dialog proposes,
 * and what is announced at the end. The policy weighs the requesting window, the frame, the
 * address and whether the user asked for it, against the server held in the app's state. The
 * suggested name comes from outside, so it is reduced to a plain file name before the user sees
 * it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "app_fixture.hpp"
#include "client/downloads.hpp"

namespace velmo {
namespace {

using ::testing::ElementsAre;

class DownloadsTest : public testing::AppTest {
protected:
    // The policy compares addresses with the chosen server, so one must be set before a page's own
    // download can be accepted.
    DownloadsTest() { state.servers = testing::one_server(normalize_server_url("https://chat.example.com").value()); }
};

struct PolicyCase {
    std::string_view name;
    DownloadRequest request;
    DownloadDecision want;
};

// A download started by the main window's top page, not by the user. The last two fields are
// "inside a frame" and "chosen by the user", as the cases below show.
DownloadRequest from_main(std::string url) { return DownloadRequest{"main", std::move(url), "f.txt", false, false}; }

TEST_F(DownloadsTest, OnlyTheServersTopPageOrTheUserStartsADownload) {
    // A page's download must match the server in scheme, host and port: CHAT.example.com:443 is
    // the same place, as 443 is the default for https, but port 8443 or http is not. A blob is
    // judged by the origin inside its address. The user's own choice lifts the same-server rule,
    // but not the rule about the window, and file: and data: addresses stay refused.
    const PolicyCase cases[] = {
        {"server attachment", from_main("https://chat.example.com/files/1"), DownloadDecision::ask_user},
        {"default port written out", from_main("https://CHAT.example.com:443/f"), DownloadDecision::ask_user},
        {"blob made by the server's page", from_main("blob:https://chat.example.com/0b1c"), DownloadDecision::ask_user},
        {"another site", from_main("https://files.example.org/1"), DownloadDecision::cancel},
        {"same host, other port", from_main("https://chat.example.com:8443/1"), DownloadDecision::cancel},
        {"same host over http", from_main("http://chat.example.com/1"), DownloadDecision::cancel},
        {"blob of another site", from_main("blob:https://evil.example.org/0b1c"), DownloadDecision::cancel},
        {"data address", from_main("data:application/octet-stream,abc"), DownloadDecision::cancel},
        {"file address", from_main("file:///etc/passwd"), DownloadDecision::cancel},
        {"unparsable", from_main("not a url"), DownloadDecision::cancel},
        {"frame inside the page", {"main", "https://chat.example.com/files/1", "f", true, false},
         DownloadDecision::cancel},
        {"launch window", {"updater", "https://chat.example.com/files/1", "f", false, false},
         DownloadDecision::cancel},
        {"user's Save Image As on another site", {"main", "https://img.example.org/a.png", "a.png", false, true},
         DownloadDecision::ask_user},
        {"user's choice in another window", {"updater", "https://img.example.org/a.png", "a.png", false, true},
         DownloadDecision::cancel},
        {"user's Save Image As of a blob", {"main", "blob:https://chat.example.com/0b1c", "a.png", false, true},
         DownloadDecision::ask_user},
        {"user's Save Image As of a local file", {"main", "file:///home/u/.ssh/id_ed25519", "a.png", false, true},
         DownloadDecision::cancel},
        {"user's Save Image As of a data address", {"main", "data:image/png,abc", "a.png", false, true},
         DownloadDecision::cancel},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(download_policy(app, c.request).decision, c.want) << c.name;
    }
}

// With no server there is nothing a page's address could match, so the same host is now refused.
// The user's choice does not depend on the server.
TEST_F(DownloadsTest, WithoutAServerOnlyTheUsersChoiceIsAsked) {
    state.servers = testing::one_server(std::nullopt);
    EXPECT_EQ(download_policy(app, from_main("https://chat.example.com/files/1")).decision, DownloadDecision::cancel);
    EXPECT_EQ(download_policy(app, {"main", "https://chat.example.com/a.png", "a.png", false, true}).decision,
              DownloadDecision::ask_user);
}

// The name loses its folders first, leaving ".bashrc", and then its leading dot, so the proposal
// is not a hidden file.
TEST_F(DownloadsTest, TheDialogProposesTheCleanedName) {
    auto request = from_main("https://chat.example.com/files/1");
    request.suggested_name = "../../.bashrc";
    const auto answer = download_policy(app, request);
    EXPECT_EQ(answer.decision, DownloadDecision::ask_user);
    EXPECT_EQ(answer.file_name, "bashrc");
}

TEST(DownloadFileNameTest, KeepsOnlyAPlainNameInTheChosenFolder) {
    // Both kinds of slash end a folder part, and leading dots and spaces go. If nothing is left,
    // as with "folder/", the name is "download". Newline and tab become "_", and the invalid byte
    // FF becomes the three bytes of the Unicode replacement character. Inner spaces, inner dots
    // and accented letters stay.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"report.pdf", "report.pdf"},
        {"../../etc/passwd", "passwd"},
        {"/home/user/.ssh/authorized_keys", "authorized_keys"},
        {"..\\..\\autostart.desktop", "autostart.desktop"},
        {".profile", "profile"},
        {"... . .hidden", "hidden"},
        {"..", "download"},
        {"folder/", "download"},
        {"", "download"},
        {"line\nbreak\t.txt", "line_break_.txt"},
        {"café menu.txt", "café menu.txt"},
        {"bad\xff.txt", "bad\xEF\xBF\xBD.txt"},
        {"name.tar.gz", "name.tar.gz"},
    };
    for (const auto& [suggested, want] : cases) EXPECT_EQ(download_file_name(suggested), want) << suggested;
}

TEST(DownloadFileNameTest, LongNamesAreCutBetweenCharacters) {
    std::string long_name;
    for (int i = 0; i < 200; ++i) long_name += "é";  // two bytes each
    const auto name = download_file_name(long_name);
    // The 200 letters take 400 bytes, of which 254 are kept: 127 whole letters. A cut at 255 would
    // split the 128th and leave invalid UTF-8.
    EXPECT_EQ(name.size(), 254u);
    EXPECT_EQ(name, long_name.substr(0, 254));
}

TEST_F(DownloadsTest, AFinishedDownloadIsAnnouncedByItsNameWithButtonsForTheFile) {
    announce_download(app, "/home/user/Downloads/report.pdf");
    ASSERT_EQ(shell.notifications.size(), 1u);
    const auto& shown = shell.notifications[0];
    EXPECT_EQ(shown.title, "Download complete");
    // The body shows the last part of the path, not the folder.
    EXPECT_EQ(shown.body, "report.pdf");
    EXPECT_EQ(shown.image_path, std::nullopt);
    // Open, then Show in Folder, both for the saved file itself.
    std::vector<std::tuple<std::string, FileAction, std::string>> buttons;
    // Label, action and path are put into one tuple per button, so a single comparison covers all
    // three and the order of the buttons.
    for (const auto& button : shown.buttons) buttons.emplace_back(button.label, button.action, button.file.string());
    const std::string file = "/home/user/Downloads/report.pdf";
    EXPECT_THAT(buttons, ElementsAre(std::tuple{"Open", FileAction::open, file},
                                     std::tuple{"Show in Folder", FileAction::show_in_folder, file}));
}

}  // namespace
}  // namespace velmo
