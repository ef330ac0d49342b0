#pragma once

#include <span>
#include <string_view>

namespace velmo {

// Everything fixed when the client is built, read-only at run time.
struct Config {
    std::string_view product_name;
    std::string_view version;
    std::string_view identifier;  // reverse-domain; names the per-user folders
    std::string_view scheme;             // the deep-link scheme
    std::string_view updater_public_key;  // minisign public key file, base64
    std::string_view authorisation_program;  // runs the privileged update helper (pkexec)
    std::span<const unsigned char> window_icon_rgba;  // 32 x 32 RGBA, 4096 bytes; may be empty
    bool dev_build;
};

const Config& app_config();

}  // namespace velmo
