/*
 * Derives the origin a document should have from its address and compares it with the one the
 * engine reports.
 */
#include "grants/document_origin.hpp"

#include "grants/grants.hpp"
#include "origin/server_origin.hpp"
#include "shell/local_pages.hpp"
#include "url/url.hpp"

namespace velmo {
namespace {

constexpr std::string_view OPAQUE_ORIGIN = "null";

}  // namespace

std::string origin_of_address(std::string_view address) {
    if (is_local_page(address)) return std::string(LOCAL_ORIGIN);
    auto parsed = url::parse(address);
    if (!parsed || !is_web_scheme(parsed.value().scheme())) return std::string(OPAQUE_ORIGIN);
    return parsed.value().origin();
}

bool origin_matches_address(std::string_view address, std::string_view engine_origin) {
    const std::string expected = origin_of_address(address);
    // Two "null" strings would compare equal, so an address without a real origin is refused
    // before the comparison counts.
    return expected != OPAQUE_ORIGIN && engine_origin == expected;
}

}  // namespace velmo
