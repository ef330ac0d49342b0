#pragma once

// Keeps exceptions from unwinding through GLib's C frames.

#include <exception>
#include <string>

#include "base/log.hpp"

namespace velmo::desktop {

template <class F>
auto guard_callback(F&& body, decltype(body()) if_failed) noexcept -> decltype(body()) {
    try {
        return body();
    } catch (const std::exception& error) {
        log_line(std::string("unexpected failure in an event handler: ") + error.what());
    } catch (...) {
        log_line("unexpected failure in an event handler");
    }
    return if_failed;
}

template <class F>
void guard_callback(F&& body) noexcept {
    try {
        body();
    } catch (const std::exception& error) {
        log_line(std::string("unexpected failure in an event handler: ") + error.what());
    } catch (...) {
        log_line("unexpected failure in an event handler");
    }
}

}  // namespace velmo::desktop
