/*
 * Runs a callback body, logs what it throws to stderr and returns normally to the C caller.
 */
#pragma once

// Keeps exceptions from unwinding through GLib's C frames.

#include <cstdio>
#include <exception>

namespace velmo::gtk {

// The type of if_failed comes from body alone, so a plain FALSE converts to the body's result
// type. It is returned only after an exception.
template <class F>
auto guard_callback(F&& body, decltype(body()) if_failed) noexcept -> decltype(body()) {
    try {
        return body();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "unexpected failure in an event handler: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "unexpected failure in an event handler\n");
    }
    return if_failed;
}

// For bodies without a result: after a failure the handler simply ends.
template <class F>
void guard_callback(F&& body) noexcept {
    try {
        body();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "unexpected failure in an event handler: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "unexpected failure in an event handler\n");
    }
}

}  // namespace velmo::gtk
