#pragma once

// Certificate authorities that an administrator names for the pages' servers, trusted
// besides the system's store. The engine itself knows only the system's store: a server
// certificate it refuses is checked once more against these authorities, for the host of
// the address, and one they certify is accepted for that host alone.

#include <filesystem>
#include <functional>
#include <vector>

#include <webkit2/webkit2.h>

namespace velmo::webkitgtk {

// Replaces the context's list of PEM files.
void set_extra_authorities(WebKitWebContext* context, std::vector<std::filesystem::path> pem_files);

// What comes of a check: the certificate is accepted for the host now, or it is not trusted.
using CheckOutcome = std::function<void(WebKitWebView* view, bool accepted)>;

// The engine refused the certificate of the address shown in the view. When the context
// has extra authorities that may certify it (its authority is the unknown one), checks it
// away from the event loop and returns true; outcome follows on the event loop while the
// view is alive. False when there is nothing to check.
bool check_with_extra_authorities(WebKitWebView* view, const char* address, GTlsCertificate* certificate,
                                  GTlsCertificateFlags errors, CheckOutcome outcome);

}  // namespace velmo::webkitgtk
