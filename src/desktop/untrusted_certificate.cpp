/*
 * Turns the engine's verdict on a server certificate into plain values to show: a list of reasons,
 * names, dates and a fingerprint. untrusted_certificate gathers the reasons first through
 * certificate_problems, then reads the certificate's own fields. The small helpers take over the
 * GLib values they are handed, copy them into strings and free them.
 */
#include "desktop/untrusted_certificate.hpp"

#include <array>
#include <string>

#include "base/translate.hpp"

namespace velmo::desktop {
namespace {

// Each language writes dates its own way: the format is translated.
constexpr const char* DATE_FORMAT = N_("%Y-%m-%d %H:%M UTC");

struct ProblemFlag {
    GTlsCertificateFlags flag;
    CertificateProblem problem;
};

// The order here is the order of the result: errors holding EXPIRED and UNKNOWN_CA give
// unknown_authority, then expired.
constexpr std::array<ProblemFlag, 6> PROBLEM_FLAGS{{
    {G_TLS_CERTIFICATE_UNKNOWN_CA, CertificateProblem::unknown_authority},
    {G_TLS_CERTIFICATE_BAD_IDENTITY, CertificateProblem::wrong_name},
    {G_TLS_CERTIFICATE_NOT_ACTIVATED, CertificateProblem::not_yet_valid},
    {G_TLS_CERTIFICATE_EXPIRED, CertificateProblem::expired},
    {G_TLS_CERTIFICATE_REVOKED, CertificateProblem::revoked},
    {G_TLS_CERTIFICATE_INSECURE, CertificateProblem::insecure},
}};

std::string owned_text(gchar* text) {
    g_autofree gchar* owned = text;
    return owned != nullptr ? std::string(owned) : std::string();
}

// Takes over the caller's reference to date. A null date gives an empty string; 01:30 at +02:00
// counts as 23:30 of the day before.
std::string utc_date(GDateTime* date) {
    if (date == nullptr) return {};
    g_autoptr(GDateTime) owned = date;
    g_autoptr(GDateTime) utc = g_date_time_to_utc(owned);
    return utc != nullptr ? owned_text(g_date_time_format(utc, translate(DATE_FORMAT).c_str())) : std::string();
}

std::string sha256_of(GTlsCertificate* certificate) {
    GByteArray* der = nullptr;
    // g_object_get hands out its own reference to the DER bytes, hence the unref below.
    g_object_get(certificate, "certificate", &der, nullptr);
    if (der == nullptr) return {};
    std::string hex = owned_text(g_compute_checksum_for_data(G_CHECKSUM_SHA256, der->data, der->len));
    g_byte_array_unref(der);
    return hex;
}

}  // namespace

std::vector<CertificateProblem> certificate_problems(GTlsCertificateFlags errors) {
    std::vector<CertificateProblem> problems;
    for (const auto& entry : PROBLEM_FLAGS)
        if ((errors & entry.flag) != 0) problems.push_back(entry.problem);
    // Reached with no flags set, or only flags outside the table, such as
    // G_TLS_CERTIFICATE_GENERIC_ERROR.
    if (problems.empty()) problems.push_back(CertificateProblem::other);
    return problems;
}

UntrustedCertificate untrusted_certificate(GTlsCertificate* certificate, GTlsCertificateFlags errors) {
    UntrustedCertificate untrusted;
    untrusted.problems = certificate_problems(errors);
    // Without a certificate the reasons are still reported.
    if (certificate == nullptr) return untrusted;
    untrusted.subject = owned_text(g_tls_certificate_get_subject_name(certificate));
    untrusted.issuer = owned_text(g_tls_certificate_get_issuer_name(certificate));
    untrusted.valid_from = utc_date(g_tls_certificate_get_not_valid_before(certificate));
    untrusted.valid_until = utc_date(g_tls_certificate_get_not_valid_after(certificate));
    untrusted.sha256 = sha256_of(certificate);
    return untrusted;
}

}  // namespace velmo::desktop
