/*
 * Keeps the last failed load of the connected server in app.state.server_failure and builds what
 * the built-in page shows from that record. A failure is stored first and the window is moved to
 * the page afterwards; unreachable_server then reads the record on request. A retry marks the
 * record before it navigates, and the next failure uses that mark to go on counting or to start
 * again at 0.
 */
#include "server_choice/unreachable_server.hpp"

#include "base/translate.hpp"

#include "base/dropped_failure.hpp"
#include "base/placeholders.hpp"
#include "server_choice/landing_page.hpp"
#include "server_choice/retry_schedule.hpp"
#include "server_choice/server_views.hpp"
#include "shell/local_pages.hpp"
#include "state/policy_file.hpp"
#include "url/url.hpp"

namespace velmo {
namespace {

// The failure, when it belongs to the server the window is connected to now.
std::optional<ServerFailure> current_failure(App& app, const ServerOrigin& server) {
    const auto& failure = app.state.server_failure;
    // The record can outlast a change of server, so it counts only while its server equals the
    // connected one.
    if (!failure || !(failure->server == server)) return std::nullopt;
    return failure;
}

}  // namespace

std::string_view failure_text(LoadFailure failure) {
    switch (failure) {
        case LoadFailure::name_not_resolved: return NAME_NOT_RESOLVED_TEXT;
        case LoadFailure::refused: return REFUSED_TEXT;
        case LoadFailure::timed_out: return TIMED_OUT_TEXT;
        case LoadFailure::tls: return TLS_TEXT;
        case LoadFailure::not_tls: return NOT_TLS_TEXT;
        case LoadFailure::restricted_port: return RESTRICTED_PORT_TEXT;
        case LoadFailure::network: return NETWORK_TEXT;
        case LoadFailure::other: break;
    }
    return OTHER_FAILURE_TEXT;
}

std::string_view problem_text(CertificateProblem problem) {
    switch (problem) {
        case CertificateProblem::unknown_authority: return UNKNOWN_AUTHORITY_TEXT;
        case CertificateProblem::wrong_name: return WRONG_NAME_TEXT;
        case CertificateProblem::not_yet_valid: return NOT_YET_VALID_TEXT;
        case CertificateProblem::expired: return EXPIRED_TEXT;
        case CertificateProblem::revoked: return REVOKED_TEXT;
        case CertificateProblem::insecure: return INSECURE_TEXT;
        case CertificateProblem::other: break;
    }
    return OTHER_PROBLEM_TEXT;
}

std::string fingerprint_text(std::string_view hex) {
    std::string text;
    for (std::size_t i = 0; i < hex.size(); ++i) {
        // A colon goes before each even index but the first, so "ab12cd" becomes "AB:12:CD"; empty
        // input gives an empty text.
        if (i > 0 && i % 2 == 0) text += ':';
        const char c = hex[i];
        text += c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return text;
}

CertificateFacts certificate_facts(const UntrustedCertificate& certificate) {
    // The values follow the field order of CertificateFacts; the empty braces are its problems,
    // filled below.
    CertificateFacts facts{certificate.subject, certificate.issuer, certificate.valid_from, certificate.valid_until,
                           fingerprint_text(certificate.sha256), {},
                           fill_placeholders(translate(CERTIFICATE_ADVICE_TEXT), {POLICY_FILE})};
    for (const auto problem : certificate.problems) facts.problems.push_back(translate(problem_text(problem)));
    return facts;
}

bool show_unreachable_page(App& app, std::string_view address, LoadFailure failure,
                           const std::optional<UntrustedCertificate>& certificate) {
    auto server = shown_server(app.state.servers);
    // A failure elsewhere returns before the state is touched, so the earlier record and its count
    // stay.
    if (!server || !on_server(*server, address)) return false;
    const auto& previous = app.state.server_failure;
    // Worked out before the assignment below, which overwrites the record that previous refers to.
    // Failures with a retry between them count 0, 1, 2, whatever their reasons; one without a
    // retry before it starts at 0 again.
    const unsigned repeats = previous && previous->server == *server && previous->retried ? previous->repeats + 1 : 0;
    app.state.server_failure = ServerFailure{*server, std::string(address), failure, false, repeats, certificate};
    // False here means the navigation failed; the new record stays all the same.
    return app.shell.navigate_window(shown_view(app), local_page_url(UNREACHABLE_PAGE)).ok();
}

std::optional<UnreachableServer> unreachable_server(App& app) {
    auto server = shown_server(app.state.servers);
    if (!server) return std::nullopt;
    auto failure = current_failure(app, *server);
    if (!failure) return std::nullopt;
    // A name that does not resolve will not by waiting: it is tried again when the network
    // changes, or when the user asks.
    const auto delay = failure->reason == LoadFailure::name_not_resolved
                           ? 0u
                           : static_cast<unsigned>(next_try_delay(failure->repeats).count());
    UnreachableServer page{server->origin_text(), translate(failure_text(failure->reason)), failure->repeats, delay,
                           !app.facts.policy.lock_servers, std::nullopt};
    if (failure->certificate) page.certificate = certificate_facts(*failure->certificate);
    return page;
}

Result<void> retry_server(App& app) {
    auto server = shown_server(app.state.servers);
    if (!server) return fail(translate(NOTHING_TO_RETRY_TEXT));
    std::string address;
    // The address that failed comes first, so the user returns to the same page; then the landing
    // address, then the server's own.
    if (auto failure = current_failure(app, *server)) {
        address = failure->address;
    } else if (auto landing = landing_address(*server)) {
        address = landing.value();
    } else {
        address = server->url_text();
    }
    // Set before navigating, so that a failure of this very load finds the mark. Another server's
    // record may get it too, but show_unreachable_page compares servers before it counts.
    if (app.state.server_failure) app.state.server_failure->retried = true;
    return app.shell.navigate_window(shown_view(app), address);
}

void retry_unreachable_server(App& app) {
    // A window showing any other page is left alone, as a retry would replace what the user has
    // open.
    if (app.shell.window_now(shown_view(app)).url != local_page_url(UNREACHABLE_PAGE)) return;
    ignore_in_passing(retry_server(app));
}

}  // namespace velmo
