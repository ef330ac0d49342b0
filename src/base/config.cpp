/*
 * Gathers the build settings and two fixed names into one constant, made once on the first call
 * and shared by reference with each caller after that.
 */
#include "base/config.hpp"

#include "build_settings.hpp"

namespace velmo {

const Config& app_config() {
    static const Config config{
        .product_name = build::PRODUCT_NAME,
        .version = build::VERSION,
        .identifier = "chat.velmo.client",
        .scheme = "velmo",
        .updater_public_key = build::UPDATER_PUBLIC_KEY,
        .authorisation_program = build::PKEXEC,
        .window_icon_rgba = build::WINDOW_ICON_RGBA,
        .dev_build = build::DEV_BUILD,
    };
    return config;
}

}  // namespace velmo
