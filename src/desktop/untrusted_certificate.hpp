#pragma once

#include <gio/gio.h>

#include "shell/events.hpp"

namespace velmo::desktop {

// What the page about an untrusted server tells of its certificate, read from the engine's
// certificate and the reasons it gave.
UntrustedCertificate untrusted_certificate(GTlsCertificate* certificate, GTlsCertificateFlags errors);

// The reasons, in the order they are told; one "other" when the engine gave none it names.
std::vector<CertificateProblem> certificate_problems(GTlsCertificateFlags errors);

}  // namespace velmo::desktop
