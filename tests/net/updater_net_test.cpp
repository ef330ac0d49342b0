/*
 * The updater's check, download and signature steps run here against real HTTPS servers on the
 * loopback address, whose ports come from the environment. Most tests write the wanted answer into
 * the URL itself: a manifest is built as text, wrapped into an /echo address and given to
 * find_update as its endpoint, and downloads are steered the same way. What the client sent is
 * read back from the server with last_request, which has to follow the request in question
 * directly. The log sink is state of the whole process, so the test that sets it also has to clear
 * it.
 */
#include <gtest/gtest.h>

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "archive_bytes.hpp"
#include "minisign_signer.hpp"
#include "temp_folder.hpp"
#include "base/config.hpp"
#include "base/log.hpp"
#include "updater/bundle_marker.hpp"
#include "updater/download.hpp"
#include "updater/http_client.hpp"
#include "updater/network_update_steps.hpp"
#include "updater/platform_keys.hpp"
#include "updater/signature.hpp"
#include "updater/update_check.hpp"

// Runs under run_net_tests.py, which starts the local server and makes its test authority
// the only extra one this process trusts.

namespace velmo {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

// An unset variable gives "0", because building a std::string from a null pointer is undefined;
// the address then still has its usual form.
std::string port(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "0";
}
std::string server() { return "https://127.0.0.1:" + port("VELMO_TEST_HTTPS_PORT"); }

std::string percent_encoded(std::string_view text) {
    constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned char: a negative char would be out of range for isalnum and
    // would index before the start of HEX. An ampersand, 0x26, gives HEX[2] and HEX[6], so "%26".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_')
            out += static_cast<char>(c);
        else
            out += {'%', HEX[c >> 4], HEX[c & 15]};
    }
    return out;
}

std::string untrusted_server() { return "https://127.0.0.1:" + port("VELMO_TEST_UNTRUSTED_PORT"); }

// The certificates run_net_tests.py made: untrusted.pem is the other server's own.
std::filesystem::path certificate(std::string_view name) {
    const char* folder = std::getenv("VELMO_TEST_CERTIFICATES");
    return std::filesystem::path(folder ? folder : "/nonexistent") / name;
}

// An address of the server's /echo answering with body, shaped by further query parts.
std::string echo(std::string_view body, std::string_view query = "") {
    std::string url = server() + "/echo?body=" + percent_encoded(body);
    // The query is appended as it stands, unlike the body, so callers encode it themselves, as in
    // "length=%2B12" for a length of "+12".
    if (!query.empty()) url += "&" + std::string(query);
    return url;
}

// The running version is 0.3.6 throughout, so a manifest offering 0.3.7 is an update and one
// offering 0.3.6 or 0.3.5 is not.
Updater updater_for(std::string endpoint, std::optional<std::chrono::milliseconds> timeout = 8s) {
    return Updater{.endpoint = std::move(endpoint), .current_version = "0.3.6", .timeout = timeout};
}

// The rest is raw JSON and has to bring its own leading comma: "0.3.7" with a rest of , "url": "u"
// gives {"version": "0.3.7", "url": "u"}. Nothing is escaped, which lets a test write a duplicate
// member on purpose.
std::string manifest(std::string_view version, std::string_view rest = "") {
    return R"({"version": ")" + std::string(version) + "\"" + std::string(rest) + "}";
}

// An updater whose server offers 0.3.7: the archive, signed by key, served from /echo.
Updater signed_release(const testing::TestSigningKey& key, const std::string& archive) {
    const std::string signature = testing::to_base64(key.sign(archive, false, "timestamp:1\tversion:0.3.7"));
    // The addresses are nested: the archive is encoded into its own /echo URL, that URL goes into
    // the manifest, and the manifest is encoded again into the endpoint. A byte 0x01 is thus "%01"
    // in the manifest and "%2501" in the endpoint; each request undoes one layer.
    const std::string body = manifest("0.3.7", R"(, "url": ")" + echo(archive) + R"(", "signature": ")" + signature + "\"");
    Updater updater = updater_for(echo(body));
    // The key has to be set before find_update runs, since verification later gets only the
    // UpdateInfo and the file.
    updater.public_key = key.public_key();
    return updater;
}

// It starts with a comma so that it fits as the rest of manifest(). The signature is only a
// filler: find_update reports such an update without verifying it.
std::string platforms(std::string_view key, std::string_view url = "https://127.0.0.1/a.tar.gz") {
    return R"(, "platforms": {")" + std::string(key) + R"(": {"url": ")" + std::string(url) +
           R"(", "signature": "c2ln"}})";
}

nlohmann::json last_request() {
    std::string body;
    const auto response = http_get({.url = server() + "/last-request", .accept = "*/*", .user_agent = "test"},
                                   {.on_chunk = [&](std::span<const std::uint8_t> chunk) -> Result<void> {
                                       body.append(chunk.begin(), chunk.end());
                                       return {};
                                   }});
    // ASSERT needs a function returning void, so this is an EXPECT. If the request failed with
    // nothing received, parse throws on the empty text and the test fails there as well.
    EXPECT_TRUE(response.ok()) << response.error();
    return nlohmann::json::parse(body);
}

struct CheckCase {
    std::string name;
    std::string endpoint;
    std::string want_error;        // a part of the failure text; empty: success
    std::string want_version;      // empty: no update
    // This equals the default address in platforms(), so only cases that expect another archive
    // name one. It is compared only when want_version is set.
    std::string want_url = "https://127.0.0.1/a.tar.gz";
};

TEST(UpdaterNetTest, FindUpdateAnswersEachKindOfResponse) {
    // The list of keys runs from the most specific to the plainest: the front one names the
    // bundle, the back one only the platform.
    const std::string linux_key = platform_keys().back();
    const std::string bundle_key = platform_keys().front();
    const std::string found = manifest("0.3.7", platforms(linux_key));
    // A 500 fails even though its body is a valid manifest. A leading v is dropped from the
    // version reported, and 0.3.6-beta.1 ranks below 0.3.6. The bundle entry wins although the
    // plain one is written first, and a platform entry wins over a top-level url. The redirected
    // case encodes the manifest twice, once for /echo and once for the to parameter, so that the
    // inner address survives the first decoding.
    const std::vector<CheckCase> cases = {
        {"204 without a body", server() + "/echo?status=204", "", ""},
        {"404", echo("{}", "status=404"), std::string(NO_RELEASE_JSON), ""},
        {"500", echo(found, "status=500"), std::string(NO_RELEASE_JSON), ""},
        {"newer version", echo(found), "", "0.3.7"},
        {"newer version with a leading v", echo(manifest("v0.3.7", platforms(linux_key))), "", "0.3.7"},
        {"bundle key before plain key",
         echo(manifest("0.3.7", R"(, "platforms": {")" + linux_key + R"(": {"url": "https://127.0.0.1/plain", "signature": "s"}, ")" +
                                    bundle_key + R"(": {"url": "https://127.0.0.1/bundle", "signature": "s"}})")),
         "", "0.3.7", "https://127.0.0.1/bundle"},
        {"same version", echo(manifest("0.3.6", platforms(linux_key))), "", ""},
        {"older version", echo(manifest("0.3.5", platforms(linux_key))), "", ""},
        {"pre-release of the running version", echo(manifest("0.3.6-beta.1", platforms(linux_key))), "", ""},
        {"redirected", server() + "/redirect?to=" + percent_encoded("/echo?body=" + percent_encoded(found)), "",
         "0.3.7"},
        {"redirect to plain http", server() + "/redirect?to=" + percent_encoded("http://127.0.0.1:1/x"),
         "Protocol \"http\"", ""},
        {"endless redirects", server() + "/redirect", "Number of redirects hit maximum amount", ""},
        {"duplicate member", echo(manifest("0.3.7", ", \"version\": \"0.3.8\"" + platforms(linux_key))),
         "duplicate field `version`", ""},
        {"platforms and a top-level url",
         echo(manifest("0.3.7", platforms(linux_key) + R"(, "url": "https://127.0.0.1/top", "signature": "t")")), "",
         "0.3.7"},
        {"only an unknown platform", echo(manifest("0.3.7", platforms("linux-riscv64"))),
         no_fallback_platform(platform_keys()), ""},
        {"top-level archive", echo(manifest("0.3.7", R"(, "url": "https://127.0.0.1/a.tar.gz", "signature": "s")")),
         "", "0.3.7"},
        {"no url", echo(manifest("0.3.7", R"(, "signature": "s")")), std::string(URL_NOT_SET), ""},
        {"no signature", echo(manifest("0.3.7", R"(, "url": "https://127.0.0.1/a.tar.gz")")),
         std::string(SIGNATURE_NOT_SET), ""},
        {"not JSON", echo("<html>"), "parse error", ""},
        {"untrusted certificate", "https://127.0.0.1:" + port("VELMO_TEST_UNTRUSTED_PORT") + "/echo",
         "SSL peer certificate or SSH remote key was not OK", ""},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = find_update(updater_for(c.endpoint));
        if (!c.want_error.empty()) {
            ASSERT_FALSE(result.ok());
            EXPECT_NE(result.error().find(c.want_error), std::string::npos) << result.error();
            // A failed result holds no value, so the checks below must not be reached.
            continue;
        }
        ASSERT_TRUE(result.ok()) << result.error();
        // Having no update is a success with an empty optional, distinct from an error.
        if (c.want_version.empty()) {
            EXPECT_EQ(result.value(), std::nullopt);
        } else {
            ASSERT_TRUE(result.value());
            EXPECT_EQ(result.value()->version, c.want_version);
            EXPECT_EQ(result.value()->download_url, c.want_url);
            // The running version and the time limit are carried over from the Updater, so the
            // later steps need only the UpdateInfo.
            EXPECT_EQ(result.value()->current_version, "0.3.6");
            EXPECT_EQ(result.value()->timeout, 8s);
        }
    }
}

// An organisation's authority is trusted besides the system's store, never instead of it.
TEST(UpdaterNetTest, ExtraAuthoritiesAddToTheSystemsStore) {
    struct Case {
        std::string name;
        std::string url;
        std::vector<std::filesystem::path> authorities;
        bool want_ok;
    };
    // The first two rows show that naming an extra authority does not switch the usual store off.
    // The others use the second server, which is accepted only with its own certificate: a missing
    // file or an unrelated authority leaves it refused.
    const std::vector<Case> cases = {
        {"system store alone", server() + "/echo", {}, true},
        {"system store with an extra authority", server() + "/echo", {certificate("untrusted.pem")}, true},
        {"server of the extra authority", untrusted_server() + "/echo", {certificate("untrusted.pem")}, true},
        {"the same server without it", untrusted_server() + "/echo", {}, false},
        {"an authority file that is missing", untrusted_server() + "/echo", {certificate("missing.pem")}, false},
        {"another authority", untrusted_server() + "/echo", {certificate("ca.pem")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result =
            http_get({.url = c.url, .accept = "*/*", .user_agent = "test", .authorities = c.authorities}, {});
        EXPECT_EQ(result.ok(), c.want_ok) << (result.ok() ? "" : result.error());
    }
    Updater updater = updater_for(untrusted_server() + "/downloads/desktop/latest.json");
    updater.authorities = {certificate("untrusted.pem")};
    const auto found = find_update(updater);
    ASSERT_TRUE(found.ok()) << found.error();
    ASSERT_TRUE(found.value());
    // The authorities have to travel with the update, because the download is given the UpdateInfo
    // and not the Updater.
    EXPECT_EQ(found.value()->authorities, updater.authorities);
}

// A verbose run tells each step of a check and an update in the client's log.
TEST(UpdaterNetTest, AVerboseRunTellsTheStepsOfAnUpdate) {
    const testing::TestSigningKey key("net");
    const std::string archive = "archive bytes";
    Updater updater = signed_release(key, archive);
    std::vector<std::string> lines;
    // The sink holds a reference to the local lines, so it must be removed before this test
    // returns.
    set_log_sink([&lines](LogLevel level, std::string_view line) {
        if (level == LogLevel::debug) lines.emplace_back(line);
    });
    set_log_verbose(true);
    NetworkUpdateSteps steps(app_config(), {});
    TempFolder temp;
    const auto found = find_update(updater);
    // Starting out as a failure lets the steps below be skipped without leaving the test early;
    // the assertion after the clean-up then reports it.
    Result<ArchiveFile> file = fail("not downloaded");
    if (found && found.value()) {
        file = steps.download(*found.value(), temp.path(), {});
        if (file) {
            EXPECT_TRUE(steps.verify(*found.value(), file.value()).ok());
        }
    }
    // The log is reset before the first ASSERT, since a failing ASSERT returns at once and would
    // leave a sink that refers to a destroyed vector.
    set_log_verbose(false);
    set_log_sink({});
    ASSERT_TRUE(file.ok()) << file.error();
    // The whole list is compared, so an added, missing or reordered debug line fails the test. The
    // 13 bytes are the length of "archive bytes".
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "update check: asking " + updater.endpoint + " for the newest version",
                         "update check: the server offers 0.3.7, this copy is 0.3.6: newer",
                         "update: downloading 0.3.7 from " + echo(archive),
                         "update: downloaded 13 bytes",
                         "update: done",
                         "update: the signature of 0.3.7 checks out",
                     }));
}

TEST(UpdaterNetTest, TheManifestRequestCarriesOnlyAcceptAndTheUpdatersUserAgent) {
    // The manifest offers the running version and names no archive, and the check still succeeds:
    // an archive is not demanded when there is nothing to install.
    ASSERT_TRUE(find_update(updater_for(echo(manifest("0.3.6")))).ok());
    const auto request = last_request();
    std::map<std::string, std::string> headers;
    for (const auto& header : request["headers"]) headers[header[0]] = header[1];
    // Comparing the complete map means that one more header, such as a default added by the HTTP
    // library, fails the test.
    EXPECT_EQ(headers, (std::map<std::string, std::string>{
                           {"Host", "127.0.0.1:" + port("VELMO_TEST_HTTPS_PORT")},
                           {"User-Agent", "velmo-updater/0.3.6"},
                           {"Accept", "application/json"},
                       }));
}

TEST(UpdaterNetTest, APathInTheSavedServerAddressIsNotPartOfTheEndpoint) {
    TempFolder temp;
    // The marker lies beside the program path given to make_updater below, and the folder holding
    // both is then expected as the install place.
    testing::write_text(temp.path() / BUNDLE_MARKER_FILE, R"({"identifier": "chat.velmo.client"})");
    // The path, query and fragment must be gone by the time of the request: the server is to see
    // MANIFEST_PATH alone, not /team/channels in front of it.
    const auto origin = normalize_server_url(server() + "/team/channels?x=1#y");
    ASSERT_TRUE(origin.ok()) << origin.error();
    const auto updater = make_updater(origin.value(), app_config(), temp.path() / "velmo", 8s);
    ASSERT_TRUE(updater.ok()) << updater.error();
    const auto result = find_update(updater.value());
    ASSERT_TRUE(result.ok()) << result.error();
    ASSERT_TRUE(result.value());
    EXPECT_EQ(result.value()->install_place, temp.path());
    EXPECT_EQ(last_request()["path"], MANIFEST_PATH);
}

TEST(UpdaterNetTest, TheTimeLimitBoundsTheWholeManifestRequest) {
    const auto started = std::chrono::steady_clock::now();
    // The answer is held back for longer than the 8 s limit that updater_for sets, so only the
    // limit can end the request in time.
    const auto result = find_update(updater_for(echo(manifest("0.3.7"), "delay=10")));
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().starts_with("Timeout was reached")) << result.error();
    // This leaves 1.5 s of slack above the 8 s limit.
    EXPECT_LT(took, 9500ms);
}

// What one download delivered: totals gets one entry for each progress call, and observed adds up
// the lengths of those calls, so it can be compared with the size of bytes.
struct Seen {
    std::vector<std::uint8_t> bytes;
    std::vector<std::optional<std::uint64_t>> totals;
    std::size_t observed = 0;
};

Result<Seen> download(const std::string& url) {
    Seen seen;
    TempFolder temp;
    UpdateInfo update{.version = "0.3.7", .current_version = "0.3.6", .download_url = url};
    auto file = download_update(update, temp.path() / "updates", [&](std::size_t length, std::optional<std::uint64_t> total) {
        seen.observed += length;
        seen.totals.push_back(total);
    });
    if (!file) return fail(file.error());
    // The contents are copied out here because the archive file and its temporary folder both end
    // with this function.
    seen.bytes = testing::file_bytes(file.value());
    return seen;
}

std::string text_of(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(UpdaterNetTest, DownloadFailuresCarryTheStatusOrTheClientsText) {
    struct Case {
        std::string name, url, want;
    };
    // The status reported is that of the last response, so a redirect to a 404 tells 404, and a
    // reason phrase sent by the server replaces the standard one. In the last row the announced
    // 3000000000 bytes are refused although the body is only two bytes long.
    const Case cases[] = {
        {"404", echo("gone", "status=404"), "`Download request failed with status: 404 Not Found`"},
        {"500", echo("", "status=500"), "`Download request failed with status: 500 Internal Server Error`"},
        {"own reason phrase", echo("", "status=503&reason=Down+for+maintenance"),
         "`Download request failed with status: 503 Down for maintenance`"},
        {"redirect to 404", server() + "/redirect?to=" + percent_encoded("/echo?status=404"),
         "`Download request failed with status: 404 Not Found`"},
        {"body cut short", echo("0123456789", "cut=4"), "Transferred a partial file"},
        {"announced size above the limit", echo("12", "length=3000000000"), std::string(ARCHIVE_TOO_LARGE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = download(c.url);
        ASSERT_FALSE(result.ok());
        // Only the beginning is compared, as the HTTP library may add details such as byte counts
        // after its message.
        EXPECT_TRUE(result.error().starts_with(c.want)) << result.error();
    }
}

TEST(UpdaterNetTest, DownloadKeepsEveryChunkAndReportsTheAnnouncedTotal) {
    struct Case {
        std::string name, url;
        std::size_t size;
        std::optional<std::uint64_t> total;
    };
    // A total exists only if the server announced one, so the chunked answer has none. "%2B12"
    // reaches the server as "+12" and is read as 12, the length of "twelve bytes".
    const Case cases[] = {
        {"Content-Length", server() + "/bytes?size=3000000", 3000000, 3000000},
        {"chunked without Content-Length", echo(std::string(100, 'x'), "chunked=1"), 100, std::nullopt},
        {"Content-Length with a plus", echo("twelve bytes", "length=%2B12"), 12, 12},
        {"redirected", server() + "/redirect?to=" + percent_encoded("/bytes?size=5"), 5, 5},
        {"empty", echo(""), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = download(c.url);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(result.value().bytes.size(), c.size);
        EXPECT_EQ(result.value().observed, c.size);
        for (const auto& total : result.value().totals) EXPECT_EQ(total, c.total);
        // An empty body makes no progress call at all, while any other body makes at least one;
        // without this check the loop above could pass over an empty list.
        EXPECT_EQ(result.value().totals.empty(), c.size == 0);
    }
    // Sizes alone would not reveal swapped or repeated chunks. Byte i of this answer is i % 256,
    // so byte 256 is 0 again and a misplaced piece shows up unless it moved by a multiple of 256.
    const auto block = download(server() + "/bytes?size=300000");
    ASSERT_TRUE(block.ok());
    for (std::size_t i = 0; i < block.value().bytes.size(); ++i) ASSERT_EQ(block.value().bytes[i], i % 256) << i;
}

// The archive never lives in memory: it goes into a file that has no name, readable by the
// user alone, in a folder closed to others, and its digest is taken on the way.
TEST(UpdaterNetTest, TheArchiveIsWrittenIntoAnUnnamedPrivateFileWithItsDigest) {
    TempFolder temp;
    const auto folder = temp.path() / "cache" / "updates";
    std::filesystem::create_directories(folder);
    // The folder is opened to others on purpose, so that the 0700 found later must come from
    // download_update.
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    const UpdateInfo update{.version = "0.3.7", .current_version = "0.3.6",
                            .download_url = server() + "/bytes?size=3000000"};
    const auto file = download_update(update, folder, {});
    ASSERT_TRUE(file.ok()) << file.error();

    // The word struct is needed because the function stat hides the type of the same name.
    struct stat folder_info {};
    ASSERT_EQ(::stat(folder.c_str(), &folder_info), 0);
    // The mask 07777 keeps the permission bits and drops the file type that st_mode also holds.
    EXPECT_EQ(folder_info.st_mode & 07777, 0700u) << "an existing folder is closed to others";
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "the file has no name anyone could open";
    struct stat file_info {};
    ASSERT_EQ(::fstat(file.value().fd(), &file_info), 0);
    EXPECT_EQ(file_info.st_mode & 07777, 0600u);
    // With no link left, only open descriptors keep the file alive, and the system frees its space
    // when the last one is closed.
    EXPECT_EQ(file_info.st_nlink, 0u);
    EXPECT_EQ(static_cast<std::uint64_t>(file_info.st_size), file.value().size());

    const auto bytes = testing::file_bytes(file.value());
    ASSERT_EQ(bytes.size(), 3000000u);
    ArchiveFile::Digest digest{};
    // The digest is worked out again over all the bytes at once, without a key; it has to equal
    // the one gathered chunk by chunk during the download.
    crypto_generichash(digest.data(), digest.size(), bytes.data(), bytes.size(), nullptr, 0);
    EXPECT_EQ(file.value().digest(), digest);
    // Two readers never share an offset.
    auto first = file.value().open_for_reading();
    ASSERT_TRUE(first.ok());
    std::uint8_t byte = 0xff;
    ASSERT_EQ(::read(first.value().get(), &byte, 1), 1);
    // One byte was already read through first. Were the offset shared, as it is between duplicated
    // descriptors, this read would start at the second byte or disturb the first reader.
    EXPECT_EQ(testing::file_bytes(file.value()), bytes);
    EXPECT_EQ(::write(first.value().get(), &byte, 1), -1) << "a reader cannot change the archive";
}

TEST(UpdaterNetTest, AFailedDownloadLeavesNothingInTheFolder) {
    TempFolder temp;
    const auto folder = temp.path() / "updates";
    for (const auto& url : {echo("gone", "status=404"), echo("0123456789", "cut=4")}) {
        SCOPED_TRACE(url);
        const UpdateInfo update{.version = "0.3.7", .current_version = "0.3.6", .download_url = url};
        ASSERT_FALSE(download_update(update, folder, {}).ok());
        // Both outcomes are allowed: a failure may come before the folder is made, or after it,
        // when the unfinished file must not stay behind.
        EXPECT_TRUE(!std::filesystem::exists(folder) || std::filesystem::is_empty(folder));
    }
}

TEST(UpdaterNetTest, AMalformedContentLengthIsNeverTakenAsATotal) {
    // The HTTP library frames the body itself: it refuses a length it cannot read at all,
    // and reads "12abc" as 12 bytes, which the announced-total rule still does not accept.
    struct Case {
        std::string_view length;
        std::string_view want_error;  // empty: read without a total
    };
    const Case cases[] = {
        {"abc", "Weird server reply: Invalid Content-Length: value"},
        {"-12", "Weird server reply: Invalid Content-Length: value"},
        {"12abc", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const auto result = download(echo("twelve bytes", "length=" + percent_encoded(c.length)));
        if (!c.want_error.empty()) {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error(), c.want_error);
            continue;
        }
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(text_of(result.value().bytes), "twelve bytes");
        // Without a progress call the loop below would check nothing.
        ASSERT_FALSE(result.value().totals.empty());
        for (const auto& total : result.value().totals) EXPECT_EQ(total, std::nullopt);
    }
}

TEST(UpdaterNetTest, ASignedArchiveGoesFromManifestThroughDownloadToVerification) {
    const testing::TestSigningKey key("net");
    // The control bytes show that the archive is handled as binary data; they reach the manifest
    // only in percent-encoded form, so its JSON stays valid.
    const std::string archive = "archive bytes \x01\x02\x03";
    Updater updater = signed_release(key, archive);

    const auto found = find_update(updater);
    ASSERT_TRUE(found.ok()) << found.error();
    ASSERT_TRUE(found.value());
    UpdateInfo update = *found.value();
    // The limit of 8 s was meant for the manifest request; clearing it lets the download run
    // without one.
    update.timeout.reset();
    TempFolder temp;
    const auto file = download_update(update, temp.path(), {});
    ASSERT_TRUE(file.ok()) << file.error();
    EXPECT_EQ(text_of(testing::file_bytes(file.value())), archive);
    EXPECT_TRUE(verify_update_signature(update, file.value()).ok());
    // This must come after the download with no other request between them. The third header is
    // Accept, and an archive is asked for as plain bytes where the manifest was asked for as JSON.
    EXPECT_EQ(last_request()["headers"][2], (nlohmann::json{"Accept", "application/octet-stream"}));
}

}  // namespace
}  // namespace velmo

namespace velmo {
namespace {

// The desktop's proxy answer decides the way of each request: a named proxy is used (one
// that is not there makes the request fail although the server is reachable), and no
// answer leaves the request direct.
TEST(UpdaterNetTest, TheDesktopsProxyAnswerIsUsedForTheRequest) {
    std::vector<std::string> asked;
    // The proxy is copied into the callback while asked is shared by reference, so the addresses
    // of both requests gather in one list.
    const auto request = [&](std::optional<std::string> proxy) {
        const HttpRequest get{.url = server() + "/echo", .accept = "*/*", .user_agent = "test",
                              .proxy_for = [&asked, proxy](std::string_view url) {
                                  asked.emplace_back(url);
                                  return proxy;
                              }};
        return http_get(get, {});
    };
    EXPECT_TRUE(request(std::nullopt).ok());
    // Nothing is expected to listen on port 1, so success here would mean that the request had
    // gone around the proxy.
    auto through_missing_proxy = request("http://127.0.0.1:1");
    ASSERT_FALSE(through_missing_proxy.ok());
    EXPECT_NE(through_missing_proxy.error().find("connect"), std::string::npos) << through_missing_proxy.error();
    // One entry for each request: the callback is asked once, with the full address, whether or
    // not it names a proxy.
    EXPECT_EQ(asked, (std::vector<std::string>{server() + "/echo", server() + "/echo"}));
}

}  // namespace
}  // namespace velmo
