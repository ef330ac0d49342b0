/*
 * Checks that an archive is accepted only with a matching minisign signature for the announced
 * version. The fixture makes two signing keys once, and check() wraps a signature text in its
 * outer Base64 layer and verifies it against the first key. The large table starts from genuine
 * signatures, alters something in each refused case and compares the exact error text, so it also
 * pins which check answers first. The last tests fix the wording of the version mismatch and the
 * decoding of public keys.
 */
#include <gtest/gtest.h>

#include <map>

#include <functional>
#include <memory>
#include <vector>

#include "archive_bytes.hpp"
#include "base/config.hpp"
#include "minisign_signer.hpp"
#include "updater/minisign_text.hpp"
#include "updater/signature.hpp"
#include "updater/platform_keys.hpp"
#include "base/placeholders.hpp"

namespace velmo {
namespace {

using testing::TestSigningKey;
using testing::to_base64;

const std::string ARCHIVE = "a gzip-compressed tar archive, as far as this test cares";

// Splits at newlines and drops them, so a text with or without a final newline gives the same
// parts. A carriage return would stay at the end of its line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Undoes lines() for a text that ends with a newline, since a newline follows the last line too.
std::string join(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// Replaces one Base64 character by another, so the line still decodes.
void flip_base64(std::string& line, std::size_t at) { line[at] = line[at] == 'A' ? 'B' : 'A'; }

class SignatureTest : public ::testing::Test {
protected:
    // The keys are static because GoogleTest creates a new fixture object for each test; this way
    // both are generated once and shared by the whole suite.
    static void SetUpTestSuite() {
        key = std::make_unique<TestSigningKey>("trusted");
        other_key = std::make_unique<TestSigningKey>("other");
    }
    static void TearDownTestSuite() {
        key.reset();
        other_key.reset();
    }

    // Takes the signature file as plain text and adds the outer Base64 itself. The defaults are
    // the signed archive and the version 0.3.7, so a case overrides only what it wants to break.
    static Result<void> check(const std::string& signature_file, const std::string& archive = ARCHIVE,
                              const std::string& announced = "0.3.7") {
        UpdateInfo update{.version = announced, .current_version = "0.3.6"};
        update.signature = to_base64(signature_file);
        update.public_key = key->public_key();
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(archive.data());
        return verify_update_signature(update, testing::archive_file(std::span(bytes, archive.size())));
    }

    static inline std::unique_ptr<TestSigningKey> key;
    static inline std::unique_ptr<TestSigningKey> other_key;
};

struct Case {
    std::string name;
    std::function<Result<void>()> run;
    std::string want;  // empty: accepted
};

TEST_F(SignatureTest, AcceptsOnlyArchivesSignedWithTheTrustedKeyForTheAnnouncedVersion) {
    const std::string prehashed = key->sign(ARCHIVE, false);
    const std::string legacy = key->sign(ARCHIVE, true);
    // Edits a copy, so each case starts from the intact file. The line index counts from zero: 1
    // is the signature, 2 the trusted comment and 3 the global signature.
    const auto edited = [&](std::size_t line, const std::function<void(std::string&)>& edit) {
        auto parts = lines(prehashed);
        edit(parts[line]);
        return join(parts);
    };
    const std::string mismatch = signed_version_mismatch("0.3.8", "0.3.7");
    const auto archive_for = [](std::string_view arch) { return "velmo-0.3.7-linux-" + std::string(arch) + ".tar.gz"; };
    // Yields a name that differs from this build's on any processor: "x86_64" on aarch64 and
    // "aarch64" everywhere else.
    const std::string other_arch = build_arch() == "aarch64" ? "x86_64" : "aarch64";
    // What uname calls this build's processor where it differs from the keys' name.
    const std::map<std::string_view, std::string> system_names{{"x86", "i686"}, {"arm", "armv7l"}};
    // Where both names agree, this is build_arch() again and its case repeats the one before it;
    // on "x86" it becomes "i686".
    const std::string system_name =
        system_names.contains(build_arch()) ? system_names.at(build_arch()) : std::string(build_arch());

    // The positions follow the minisign layout of 2 algorithm bytes, 8 key id bytes and 64
    // signature bytes. Character 40 of the signature line belongs to byte 30, inside the
    // signature, so the algorithm and key id still match and only the verification fails.
    // Character 0 belongs to the algorithm. Cutting the line to 96 characters leaves valid Base64
    // for 72 bytes, two short of the 74 needed, so the length and not the encoding is refused.
    const std::vector<Case> cases = {
        {"prehashed ED", [&] { return check(prehashed); }, ""},
        {"legacy Ed", [&] { return check(legacy); }, ""},
        {"no trailing newline", [&] { return check(prehashed.substr(0, prehashed.size() - 1)); }, ""},
        {"CRLF line ends", [&] {
             // The carriage return must not count as part of the trusted comment, which the global
             // signature covers; otherwise this file would fail verification.
             auto parts = lines(prehashed);
             std::string text;
             for (auto& line : parts) text += line + "\r\n";
             return check(text);
         }, ""},
        {"wrong key", [&] { return check(other_key->sign(ARCHIVE, false)); }, std::string(DIFFERENT_KEY)},
        {"flipped archive byte, ED", [&] { return check(prehashed, "A" + ARCHIVE.substr(1)); },
         std::string(VERIFICATION_FAILED)},
        {"flipped archive byte, Ed", [&] { return check(legacy, ARCHIVE.substr(0, 5) + "X" + ARCHIVE.substr(6)); },
         std::string(VERIFICATION_FAILED)},
        {"flipped signature byte", [&] { return check(edited(1, [](auto& l) { flip_base64(l, 40); })); },
         std::string(VERIFICATION_FAILED)},
        {"flipped trusted comment", [&] { return check(edited(2, [](auto& l) { l.back() ^= 1; })); },
         std::string(VERIFICATION_FAILED)},
        {"flipped global signature", [&] { return check(edited(3, [](auto& l) { flip_base64(l, 10); })); },
         std::string(VERIFICATION_FAILED)},
        {"unknown algorithm", [&] { return check(edited(1, [](auto& l) { l[0] = 'S'; })); },
         std::string(UNEXPECTED_ALGORITHM)},
        {"outer text not Base64", [&] {
             // Goes round check(), which would encode any text it is given and so could never pass
             // on a broken outer layer.
             UpdateInfo update{.version = "0.3.7", .signature = "not base64!", .public_key = key->public_key()};
             return verify_update_signature(update, testing::archive_file(std::vector<std::uint8_t>{}));
         }, std::string(SIGNATURE_NOT_BASE64)},
        {"inner line not Base64", [&] { return check(edited(1, [](auto& l) { l[5] = '!'; })); },
         std::string(INVALID_MINISIGN)},
        {"signature line too short", [&] { return check(edited(1, [](auto& l) { l = l.substr(0, 96); })); },
         std::string(INVALID_MINISIGN)},
        {"three lines", [&] {
             // Removes the global signature and leaves the other three lines intact.
             auto parts = lines(prehashed);
             parts.pop_back();
             return check(join(parts));
         }, std::string(INVALID_MINISIGN)},
        {"five lines", [&] { return check(prehashed + "extra\n"); }, std::string(INVALID_MINISIGN)},
        {"no trusted comment prefix", [&] { return check(edited(2, [](auto& l) { l[0] = 'T'; })); },
         std::string(INVALID_MINISIGN)},
        {"signed for 0.3.8, announced 0.3.7",
         [&] { return check(key->sign(ARCHIVE, false, "timestamp:1\tversion:0.3.8\tfile:a")); }, mismatch},
        {"signed for 0.3.8 in the legacy form",
         [&] { return check(key->sign(ARCHIVE, true, "version:0.3.8")); }, mismatch},
        {"signed for v0.3.7, announced 0.3.7",
         [&] { return check(key->sign(ARCHIVE, false, "timestamp:1\tversion:v0.3.7")); }, ""},
        {"signed for 0.3.7+b1, announced 0.3.7",
         [&] { return check(key->sign(ARCHIVE, false, "version:0.3.7+b1")); },
         signed_version_mismatch("0.3.7+b1", "0.3.7")},
        {"signed for a non-semantic version, same text",
         [&] { return check(key->sign(ARCHIVE, false, "version:nightly"), ARCHIVE, "nightly"); }, ""},
        {"names this computer's archive",
         [&] { return check(key->sign(ARCHIVE, false, "version:0.3.7\tfile:" + archive_for(build_arch()))); }, ""},
        {"names the archive with the system's own processor name",
         [&] { return check(key->sign(ARCHIVE, false, "version:0.3.7\tfile:" + archive_for(system_name))); }, ""},
        {"names another processor's archive",
         [&] { return check(key->sign(ARCHIVE, false, "version:0.3.7\tfile:" + archive_for(other_arch))); },
         fill_placeholders(SIGNED_FOR_OTHER_MACHINE, {archive_for(other_arch), other_arch, build_arch()})},
        {"names a file of another form", [&] { return check(key->sign(ARCHIVE, false, "file:release.tgz")); }, ""},
        {"version word not at a part's start",
         [&] { return check(key->sign(ARCHIVE, false, "timestamp:1 version:0.3.8")); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<void> result = c.run();
        if (c.want.empty()) {
            EXPECT_TRUE(result.ok()) << result.error();
        } else {
            // ASSERT leaves the test before error() is read from a successful result, so the cases
            // after a wrongly accepted one do not run.
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error(), c.want);
        }
    }
}

// The table builds its expected texts with the same function and would not notice changed wording
// or swapped versions. This literal text does.
TEST_F(SignatureTest, TheMismatchTextNamesTheSignedVersionFirst) {
    EXPECT_EQ(signed_version_mismatch("0.3.8", "0.3.7"),
              "The update was signed for version 0.3.8 but the update endpoint announced version 0.3.7. The endpoint "
              "response may have been tampered with to force installing a different release.");
}

TEST_F(SignatureTest, TheBuildsKeyDecodesAndAMalformedKeyIsRefused) {
    EXPECT_TRUE(decode_public_key(app_config().updater_public_key).ok());
    EXPECT_TRUE(decode_public_key(key->public_key()).ok());
    // The key line has four Base64 characters with padding, which hold two bytes, far too few for
    // a public key.
    EXPECT_FALSE(decode_public_key(to_base64("untrusted comment: x\nRWQ=\n")).ok());
}

}  // namespace
}  // namespace velmo
