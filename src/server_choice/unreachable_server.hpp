#pragma once

// The built-in page shown in the main window when the server's pages cannot be loaded:
// it names the server and the reason, and offers to try again or to change the server. It
// also tries again by itself, ever less often, and at once when the network comes back.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "base/translate.hpp"
#include "state/app.hpp"

namespace velmo {

inline constexpr std::string_view NAME_NOT_RESOLVED_TEXT =
    N_("Its name could not be found. Check the address and your network connection.");
inline constexpr std::string_view REFUSED_TEXT = N_("It refused the connection. It may be down or restarting.");
inline constexpr std::string_view TIMED_OUT_TEXT =
    N_("It did not answer in time. It may be overloaded, or something on the way holds the connection.");
inline constexpr std::string_view TLS_TEXT =
    N_("Its security certificate could not be trusted, so no connection was made.");
inline constexpr std::string_view NOT_TLS_TEXT =
    N_("It does not answer over https: no secure connection could be set up. It may speak plain http only.");
inline constexpr std::string_view RESTRICTED_PORT_TEXT =
    N_("Its port is one that is kept closed to web pages. Check the port in the address.");
inline constexpr std::string_view NETWORK_TEXT = N_("This computer could not reach its network.");
inline constexpr std::string_view OTHER_FAILURE_TEXT = N_("The connection failed.");
inline constexpr std::string_view NOTHING_TO_RETRY_TEXT = N_("Choose a server first.");

// What is wrong with a certificate the engine did not trust.
inline constexpr std::string_view UNKNOWN_AUTHORITY_TEXT =
    N_("It was issued by an authority that this computer does not trust.");
inline constexpr std::string_view WRONG_NAME_TEXT = N_("It was issued for another name than the server's.");
inline constexpr std::string_view NOT_YET_VALID_TEXT = N_("It is not valid yet. Check this computer's date and time.");
inline constexpr std::string_view EXPIRED_TEXT = N_("It has expired.");
inline constexpr std::string_view REVOKED_TEXT = N_("Its authority has revoked it.");
inline constexpr std::string_view INSECURE_TEXT = N_("It relies on an algorithm that is no longer safe.");
inline constexpr std::string_view OTHER_PROBLEM_TEXT = N_("It could not be checked.");
// What the user and the administrator can do; the page offers no way to trust it anyway.
inline constexpr std::string_view CERTIFICATE_ADVICE_TEXT =
    N_("Compare the fingerprint with the one your administrator has for the server; a different one means that "
    "something on the way stands in for the server. If the server uses your organisation's own certificate "
    "authority, ask your administrator to add that authority to this computer's certificate store, or to the "
    "\"certificates\" of the policy file {}. The client then trusts the server's pages and updates.");

// The reason in plain words.
std::string_view failure_text(LoadFailure failure);

// When the address that failed is on the connected server, remembers the failure and
// moves the main window to the page that tells of it; true when it did. Failures of any
// other address leave the window as it is.
bool show_unreachable_page(App& app, std::string_view address, LoadFailure failure,
                           const std::optional<UntrustedCertificate>& certificate = std::nullopt);

// The problem in plain words.
std::string_view problem_text(CertificateProblem problem);

// "AB:CD:…" from lower- or upper-case hexadecimal, as certificate fingerprints are read out.
std::string fingerprint_text(std::string_view hex);

// The certificate as the page shows it; every text escaped by the page.
struct CertificateFacts {
    std::string subject;
    std::string issuer;
    std::string valid_from;
    std::string valid_until;
    std::string fingerprint;
    std::vector<std::string> problems;
    std::string advice;
};

CertificateFacts certificate_facts(const UntrustedCertificate& certificate);

struct UnreachableServer {
    std::string server;  // origin text
    std::string reason;
    // How many presses of "Try again" in a row ended the same way.
    unsigned repeats = 0;
    // When the page tries the server again by itself, in seconds from now; 0 never.
    unsigned next_try_seconds = 0;
    // Whether the page offers "Change server…": not where the administrator locked it.
    bool can_change_server = true;
    // What the page tells of the server's certificate, when it was not trusted.
    std::optional<CertificateFacts> certificate;
};

// What the page names: the last failure, while its server is still the connected one.
std::optional<UnreachableServer> unreachable_server(App& app);

// Loads the address that failed once more (the server's landing page when the failure
// belongs to another server). Never repeats by itself.
Result<void> retry_server(App& app);

// Where the main window shows the page for an unreachable server, tries the server at
// once: the network is back, or the computer has woken up.
void retry_unreachable_server(App& app);

}  // namespace velmo
