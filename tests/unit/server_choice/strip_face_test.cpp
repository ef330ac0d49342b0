/*
 * Checks the short mark and the colour that stand for a server. Both are computed from normalised
 * origins: the letters of one server depend on the whole list it stands in, while the colour takes
 * the origin alone, so it stays put when the list changes.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "server_choice/strip_face.hpp"

namespace velmo {
namespace {

// The value() call throws on an address that does not normalise, so a mistyped address fails the
// test instead of giving an empty origin.
ServerOrigin origin(std::string_view text) { return normalize_server_url(text).value(); }

// Every server of the list gets its letters against all the others.
std::vector<std::string> letters_of(const std::vector<std::string>& addresses) {
    // The list is filled completely before the first letters are asked for, since strip_letters
    // compares a server with the whole list, itself included.
    std::vector<ServerOrigin> servers;
    for (const auto& address : addresses) servers.push_back(origin(address));
    std::vector<std::string> letters;
    for (const auto& server : servers) letters.push_back(strip_letters(server, servers));
    return letters;
}

TEST(StripFaceTest, LettersComeFromThePartOfTheHostThatDiffers) {
    // Marks are wanted in the order of the servers. Ports 8065 and 8066 share 806, so they give 8
    // plus the differing digit: 85 and 86.
    const struct {
        const char* name;
        std::vector<std::string> servers;
        std::vector<std::string> want;
    } cases[] = {
        {"alone", {"chat.example.com"}, {"CH"}},
        {"one letter, then the next label", {"a.example.com", "b.example.com"}, {"AE", "BE"}},
        {"the first label alike", {"chat.a.com", "chat.b.org"}, {"AC", "BO"}},
        {"alike but for the top level", {"chat.acme.com", "chat.acme.org"}, {"CO", "OR"}},
        {"one host, two ports", {"http://127.0.0.1:8065", "http://127.0.0.1:8066"}, {"85", "86"}},
        {"a number at the end", {"team1.example.com", "team2.example.com"}, {"T1", "T2"}},
        {"three of a kind", {"ab1.x.com", "ac1.x.com", "ab2.x.com"}, {"A1", "AC", "A2"}},
        {"a port beside none", {"chat.example.com", "chat.example.com:8443"}, {"CH", "84"}},
        {"other names", {"acme.com", "beta.com"}, {"AC", "BE"}},
        {"a loopback address", {"http://localhost:3000"}, {"LO"}},
    };
    for (const auto& c : cases) EXPECT_EQ(letters_of(c.servers), c.want) << c.name;
}

TEST(StripFaceTest, TheColourStaysWithTheOriginAndTellsPortsApart) {
    EXPECT_EQ(strip_colour(origin("chat.example.com")), strip_colour(origin("https://chat.example.com/x")));
    EXPECT_EQ(strip_colour(origin("chat.example.com")).size(), 7u);
    std::set<std::string> colours;
    for (int port = 8060; port < 8070; ++port)
        colours.insert(strip_colour(origin("http://127.0.0.1:" + std::to_string(port))));
    // Ten ports may share some colours, so the test asks for more than three different ones, not
    // ten.
    EXPECT_GT(colours.size(), 3u);
}

}  // namespace
}  // namespace velmo
