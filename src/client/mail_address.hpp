#pragma once

// Mail addresses as the client hands them to the mail program: a page may prefill the
// recipient, subject and text, but never attach a file of the user's.

#include <string>

#include "url/url.hpp"

namespace velmo {

// The address as it goes to the mail program: every "attach" or "attachment" field (in
// any case, also percent-encoded) removed, all else kept as written.
std::string mail_address_without_attachments(const url::Url& address);

// The address to hand to the desktop's default handler: mail addresses filtered as above,
// others as they are.
std::string address_to_open(const url::Url& address);

}  // namespace velmo
