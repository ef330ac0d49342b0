// Parses arbitrary bytes, alone and against a base, and checks that every
// result serialises to a URL that parses back to itself.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "url/url.hpp"

namespace {

// Compares the text forms, so one parse must already reach the final spelling. The two origin
// calls have their results dropped; they run only to expose crashes.
void check_round_trip(const velmo::url::Url& url) {
    const std::string href = url.href();
    const auto again = velmo::url::parse(href);
    if (!again.ok() || again.value().href() != href) std::abort();
    (void)url.origin();
    (void)velmo::url::same_origin(url, again.value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const auto alone = velmo::url::parse(input);
    if (alone.ok()) check_round_trip(alone.value());

    // Parsed once and kept for later inputs. It has a user, port, path, query and fragment, so
    // relative input has each of these parts to inherit or replace.
    static const auto base = velmo::url::parse("https://user@example.com:8080/a/b/c?q#f");
    const auto relative = velmo::url::parse(input, &base.value());
    if (relative.ok()) check_round_trip(relative.value());

    // A file base with a drive letter in its path, which the https base cannot offer.
    static const auto file_base = velmo::url::parse("file:///C:/dir/file");
    const auto file_relative = velmo::url::parse(input, &file_base.value());
    if (file_relative.ok()) check_round_trip(file_relative.value());

    // Compares the pairs and not the text, since different spellings can mean the same pair:
    // "a=%62" and "a=b".
    const auto pairs = velmo::url::parse_form_urlencoded(input);
    const std::string form = velmo::url::serialize_form_urlencoded(pairs);
    if (velmo::url::parse_form_urlencoded(form) != pairs) std::abort();
    return 0;
}
