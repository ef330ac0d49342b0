// Any bytes give a server origin or one of the messages, and a server origin
// is a fixed point of the rules.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "origin/server_origin.hpp"

namespace {

bool is_known_message(std::string_view text) {
    return text == velmo::ENTER_SERVER_ADDRESS || text == velmo::NOT_A_WEB_ADDRESS ||
           text == velmo::USE_HTTPS_NOT_HTTP || text == velmo::USE_HTTPS ||
           text == velmo::LEAVE_OUT_CREDENTIALS;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto server = velmo::normalize_server_url(input);
    if (!server.ok()) {
        if (!is_known_message(server.error())) std::abort();
        return 0;
    }
    const std::string text = server.value().url_text();
    const auto again = velmo::normalize_server_url(text);
    if (!again.ok() || again.value().url_text() != text || !(again.value() == server.value())) {
        std::abort();
    }
    if (text.back() != '/' || server.value().origin_text() + "/" != text) std::abort();
    (void)velmo::retired_servers(input);
    return 0;
}
