/*
 * The tests pin down how a certificate that did not pass the TLS check becomes plain values to
 * show. One reads a fixed PEM certificate, so that names, dates and fingerprint can be compared
 * exactly. The other feeds in the flags of the TLS engine and compares the list of problems that
 * comes out, both directly and through untrusted_certificate.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <gio/gio.h>

#include "desktop/gobject_ptr.hpp"
#include "desktop/untrusted_certificate.hpp"

namespace velmo::desktop {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Self-signed for chat.example.org, its organisation's name written with markup characters.
// openssl x509 -fingerprint -sha256 says
// 0E:57:52:DE:11:10:0F:A2:39:C4:B2:2A:35:79:D3:7D:55:6D:1D:F7:70:24:E5:C6:AA:01:44:24:12:4F:14:AC.
constexpr const char* CERTIFICATE = R"(-----BEGIN CERTIFICATE-----
MIIB4TCCAYigAwIBAgIUa0FJ3oXWgwAZfPiKYRWnLxh1GwcwCgYIKoZIzj0EAwIw
ODEbMBkGA1UECgwSRXhhbXBsZSA8T3JnPiAmIENvMRkwFwYDVQQDDBBjaGF0LmV4
YW1wbGUub3JnMB4XDTI2MTIxNzIxMzkyMFoXDTM2MTIxNDIxMzkyMFowODEbMBkG
A1UECgwSRXhhbXBsZSA8T3JnPiAmIENvMRkwFwYDVQQDDBBjaGF0LmV4YW1wbGUu
b3JnMFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE5uk5a6D3r9VBRjRnmA1I3D9D
vx/GyUWDD88vWKNvPbZ7rld964DeIjAN/2D+VmrD7kEcZlxgpZwfCQZPPYiTF6Nw
MG4wHQYDVR0OBBYEFEH1GjMthl/M7z1y8fvMikI498fAMB8GA1UdIwQYMBaAFEH1
GjMthl/M7z1y8fvMikI498fAMA8GA1UdEwEB/wQFMAMBAf8wGwYDVR0RBBQwEoIQ
Y2hhdC5leGFtcGxlLm9yZzAKBggqhkjOPQQDAgNHADBEAiAiv7yYgrUARlOYDOxA
EF1Rc1a8rjjCLvKkVpTGNJRwRAIgJuLFkEvMlTXK7wyH2wzmlmCzAHlGQYxhVpaN
P3kmnhk=
-----END CERTIFICATE-----
)";

TEST(UntrustedCertificateTest, TheCertificatesOwnNamesDatesAndFingerprint) {
    GError* error = nullptr;
    auto certificate = adopt(g_tls_certificate_new_from_pem(CERTIFICATE, -1, &error));
    // The message is read only when the assertion fails, and then GLib has set error; on success
    // error stays null and is not touched.
    ASSERT_NE(certificate, nullptr) << error->message;
    const auto read = untrusted_certificate(certificate.get(), G_TLS_CERTIFICATE_UNKNOWN_CA);
    EXPECT_THAT(read.subject, HasSubstr("CN=chat.example.org"));
    // Each angle bracket comes back with one backslash before it, while the ampersand stays bare:
    // the name is not escaped as markup here.
    EXPECT_THAT(read.subject, HasSubstr("Example \\<Org\\> & Co"));
    EXPECT_EQ(read.issuer, read.subject);
    EXPECT_EQ(read.valid_from, "2026-12-17 21:39 UTC");
    EXPECT_EQ(read.valid_until, "2036-12-14 21:39 UTC");
    EXPECT_EQ(read.sha256, "0e5752de11100fa239c4b22a3579d37d556d1df77024e5c6aa014424124f14ac");
    EXPECT_THAT(read.problems, ElementsAre(CertificateProblem::unknown_authority));
}

TEST(UntrustedCertificateTest, EachReasonOfTheEngineIsTold) {
    struct Case {
        const char* name;
        unsigned flags;
        std::vector<CertificateProblem> want;
    };
    // The wanted order is that of the mapping, not of the flags: wrong_name comes before expired
    // although EXPIRED is written first. No flag at all still gives other, so the list does not
    // come out empty.
    const Case cases[] = {
        {"unknown authority", G_TLS_CERTIFICATE_UNKNOWN_CA, {CertificateProblem::unknown_authority}},
        {"expired for another name", G_TLS_CERTIFICATE_EXPIRED | G_TLS_CERTIFICATE_BAD_IDENTITY,
         {CertificateProblem::wrong_name, CertificateProblem::expired}},
        {"not yet valid", G_TLS_CERTIFICATE_NOT_ACTIVATED, {CertificateProblem::not_yet_valid}},
        {"revoked", G_TLS_CERTIFICATE_REVOKED, {CertificateProblem::revoked}},
        {"insecure", G_TLS_CERTIFICATE_INSECURE, {CertificateProblem::insecure}},
        {"generic", G_TLS_CERTIFICATE_GENERIC_ERROR, {CertificateProblem::other}},
        {"none named", 0, {CertificateProblem::other}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(certificate_problems(static_cast<GTlsCertificateFlags>(c.flags)), c.want);
        // Without a certificate the problems must still be told, since they rest on the flags
        // alone.
        EXPECT_EQ(untrusted_certificate(nullptr, static_cast<GTlsCertificateFlags>(c.flags)).problems, c.want);
    }
}

}  // namespace
}  // namespace velmo::desktop
