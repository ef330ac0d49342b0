#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "origin/server_origin.hpp"

namespace {

using velmo::normalize_server_url;

struct AddressCase {
    std::string input;
    std::string expected;  // the server URL text, or the message
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << "<" << c.input << ">"; }

class NormalizeServerUrl : public testing::TestWithParam<AddressCase> {};

TEST_P(NormalizeServerUrl, GivesTheServerUrlTextOrTheMessage) {
    const auto result = normalize_server_url(GetParam().input);
    const std::string actual = result.ok() ? result.value().url_text() : result.error();
    EXPECT_EQ(actual, GetParam().expected);
}

const std::string ENTER(velmo::ENTER_SERVER_ADDRESS);
const std::string NOT_WEB(velmo::NOT_A_WEB_ADDRESS);
const std::string PLAIN_HTTP(velmo::USE_HTTPS_NOT_HTTP);
const std::string HTTPS(velmo::USE_HTTPS);
const std::string CREDENTIALS(velmo::LEAVE_OUT_CREDENTIALS);

INSTANTIATE_TEST_SUITE_P(Emptiness, NormalizeServerUrl, testing::Values(
    AddressCase{"", ENTER},
    AddressCase{"     ", ENTER},
    AddressCase{"\t\n\v\f\r", ENTER},
    AddressCase{"\u00A0\u3000\u00A0", ENTER},
    AddressCase{"\u0085\u1680\u2000\u200A\u2028\u2029\u202F\u205F", ENTER}));

INSTANTIATE_TEST_SUITE_P(Whitespace, NormalizeServerUrl, testing::Values(
    AddressCase{"  https://example.com \n", "https://example.com/"},
    AddressCase{"\u3000example.com\u00A0", "https://example.com/"},
    AddressCase{"\u0085\u2003example.com\u202F\u1680", "https://example.com/"},
    // Inner whitespace stays, and a space is no part of a host name.
    AddressCase{"exa mple.com", NOT_WEB},
    AddressCase{"exa\u00A0mple.com", NOT_WEB},
    // U+200B is not White_Space: it is left for the host rules, which drop it.
    AddressCase{"\u200Bexample.com", "https://example.com/"}));

INSTANTIATE_TEST_SUITE_P(SchemeAndParse, NormalizeServerUrl, testing::Values(
    AddressCase{"example.com", "https://example.com/"},
    AddressCase{"HTTPS://Example.COM/Some/Path?q=1#top", "https://example.com/"},
    AddressCase{"example.com/?next=https://other.example", NOT_WEB},
    AddressCase{"example.com#go://there", NOT_WEB},
    AddressCase{"https://", NOT_WEB},
    AddressCase{"https:///", NOT_WEB},
    AddressCase{"https://exa<mple.com", NOT_WEB},
    AddressCase{"https://[::1", NOT_WEB},
    AddressCase{"https://256.256.256.256", NOT_WEB},
    AddressCase{"custom:/path://x", NOT_WEB},
    AddressCase{std::string("exa\0mple.com", 12), NOT_WEB},
    AddressCase{"\xFF\xFE.example", NOT_WEB}));

INSTANTIATE_TEST_SUITE_P(Ports, NormalizeServerUrl, testing::Values(
    AddressCase{"https://example.com:443", "https://example.com/"},
    AddressCase{"https://example.com:0443/x", "https://example.com/"},
    AddressCase{"https://example.com:8443/x", "https://example.com:8443/"},
    AddressCase{"https://example.com:65535", "https://example.com:65535/"},
    AddressCase{"https://example.com:65536", NOT_WEB},
    AddressCase{"example.com:99999999999999999999", NOT_WEB},
    AddressCase{"https://example.com:12ab", NOT_WEB},
    AddressCase{"http://localhost:80/", "http://localhost/"},
    AddressCase{"https://localhost:80/", "https://localhost:80/"}));

INSTANTIATE_TEST_SUITE_P(Loopback, NormalizeServerUrl, testing::Values(
    AddressCase{"LocalHost:3000/Path?Query=1#Frag", "https://localhost:3000/"},
    AddressCase{"http://localhost:3000", "http://localhost:3000/"},
    AddressCase{"HTTP://LOCALHOST", "http://localhost/"},
    AddressCase{"http://127.0.0.1/some/path", "http://127.0.0.1/"},
    AddressCase{"http://[::1]", "http://[::1]/"},
    AddressCase{"http://[0:0:0:0:0:0:0:1]:8080", "http://[::1]:8080/"},
    // The test is on the host as parsed, so other spellings of 127.0.0.1 count.
    AddressCase{"http://0x7f.1", "http://127.0.0.1/"},
    AddressCase{"http://127.0.0.2", PLAIN_HTTP},
    AddressCase{"http://localhost./", PLAIN_HTTP},
    AddressCase{"http://localhost.localdomain", PLAIN_HTTP},
    AddressCase{"http://[::2]", PLAIN_HTTP},
    AddressCase{"http://192.168.1.10:8065", PLAIN_HTTP},
    AddressCase{"http://example.com", PLAIN_HTTP}));

INSTANTIATE_TEST_SUITE_P(ForeignSchemes, NormalizeServerUrl, testing::Values(
    AddressCase{"ftp://example.com", HTTPS},
    AddressCase{"ws://example.com", HTTPS},
    AddressCase{"wss://localhost", HTTPS},
    AddressCase{"file:///etc/passwd", HTTPS},
    AddressCase{"velmo://auth?code=1", HTTPS}));

// The credentials test comes last: the scheme messages win over it.
INSTANTIATE_TEST_SUITE_P(Credentials, NormalizeServerUrl, testing::Values(
    AddressCase{"https://user@example.com", CREDENTIALS},
    AddressCase{"https://user:secret@example.com/", CREDENTIALS},
    AddressCase{"https://:secret@example.com", CREDENTIALS},
    AddressCase{"user@example.com", CREDENTIALS},
    AddressCase{"http://user@localhost:3000", CREDENTIALS},
    AddressCase{"http://user:pw@example.com", PLAIN_HTTP},
    AddressCase{"ftp://user:pw@example.com", HTTPS},
    AddressCase{"https://@example.com", "https://example.com/"}));

INSTANTIATE_TEST_SUITE_P(InternationalHosts, NormalizeServerUrl, testing::Values(
    AddressCase{"Bücher.example", "https://xn--bcher-kva.example/"},
    AddressCase{"https://ПРИМЕР.рф/путь", "https://xn--e1afmkfd.xn--p1ai/"},
    AddressCase{"ｅｘａｍｐｌｅ．ｃｏｍ", "https://example.com/"},
    AddressCase{"https://xn--bcher-kva.example", "https://xn--bcher-kva.example/"},
    AddressCase{"https://xn--a.example", NOT_WEB},
    AddressCase{"https://%F0%9F%92%A9.example", "https://xn--ls8h.example/"}));

TEST(ServerOrigin, HasTwoTextFormsThatDifferOnlyByTheFinalSlash) {
    const auto server = normalize_server_url("https://Example.com:8443/a/b?c#d");
    ASSERT_TRUE(server.ok());
    EXPECT_EQ(server.value().url_text(), "https://example.com:8443/");
    EXPECT_EQ(server.value().origin_text(), "https://example.com:8443");
    const velmo::url::Url& url = server.value().url();
    EXPECT_EQ(url.pathname(), "/");
    EXPECT_FALSE(url.query().has_value());
    EXPECT_FALSE(url.fragment().has_value());
}

TEST(ServerOrigin, IsTheSameServerExactlyWhenTheOriginsAreEqual) {
    const auto server = [](const char* text) { return normalize_server_url(text).value(); };
    EXPECT_EQ(server("https://example.com:443/x"), server("EXAMPLE.com"));
    EXPECT_EQ(server("http://127.0.0.1"), server("http://0x7f000001:80/"));
    EXPECT_FALSE(server("https://example.com") == server("https://example.com:8443"));
    EXPECT_FALSE(server("https://localhost") == server("http://localhost"));
    EXPECT_FALSE(server("https://example.com") == server("https://www.example.com"));
}

TEST(BuiltInServers, DefaultIsHttpsAndNoneOfTheRetiredOnes) {
    const auto defaults = velmo::default_server();
    ASSERT_TRUE(defaults.has_value());
    EXPECT_EQ(defaults->url().scheme(), "https");
    EXPECT_EQ(defaults->origin_text(), velmo::DEFAULT_SERVER);
    const auto retired = velmo::retired_servers();
    ASSERT_FALSE(retired.empty());
    for (const auto& server : retired) {
        EXPECT_EQ(server.url().scheme(), "https");
        EXPECT_FALSE(server == *defaults) << server.url_text();
    }
}

std::vector<std::string> url_texts(const std::vector<velmo::ServerOrigin>& servers) {
    std::vector<std::string> texts;
    for (const auto& server : servers) texts.push_back(server.url_text());
    return texts;
}

TEST(BuiltInServers, RetiredListDropsEmptyAndInvalidPiecesAndKeepsOrder) {
    using Texts = std::vector<std::string>;
    EXPECT_EQ(url_texts(velmo::retired_servers("https://a.example,,https://b.example")),
              (Texts{"https://a.example/", "https://b.example/"}));
    EXPECT_EQ(url_texts(velmo::retired_servers("https://a.example,")), (Texts{"https://a.example/"}));
    EXPECT_EQ(url_texts(velmo::retired_servers(",,")), Texts{});
    EXPECT_EQ(url_texts(velmo::retired_servers("")), Texts{});
    EXPECT_EQ(url_texts(velmo::retired_servers(" b.example , http://x.example,\u3000a.example:8443/p")),
              (Texts{"https://b.example/", "https://a.example:8443/"}));
}

TEST(NormalizeServerUrlRobustness, MegabyteInputsGiveAnOriginOrAMessage) {
    const std::size_t megabyte = 1 << 20;
    const auto normalized = [](const std::string& input) {
        const auto result = normalize_server_url(input);
        return result.ok() ? result.value().url_text() : result.error();
    };
    EXPECT_EQ(normalized("https://example.com/" + std::string(megabyte, 'a')), "https://example.com/");
    EXPECT_EQ(normalized(std::string(megabyte, ' ')), ENTER);
    EXPECT_EQ(normalized(std::string(megabyte, '\xFF')), NOT_WEB);
    EXPECT_EQ(normalized(std::string(megabyte, '\0')), NOT_WEB);
    // No DNS length limit applies to a host name.
    const std::string long_label(megabyte, 'a');
    EXPECT_EQ(normalized(long_label + ".example"), "https://" + long_label + ".example/");
}

}  // namespace
