#pragma once

// Failures that are dropped on purpose, named after why.

#include <string>
#include <string_view>

#include "base/log.hpp"
#include "base/result.hpp"

namespace velmo {

// Showing, hiding or focusing a window, the badge, the tray tooltip, a notification or a
// hand-off to the browser: the user sees the outcome in passing, and there is nobody to
// tell.
template <class T>
void ignore_in_passing(const Result<T>&) {}

// A step that runs again on the next occasion (the next start, the next check), which
// mends what this one left.
template <class T>
void ignore_retried_later(const Result<T>&) {}

// A failure the user could care about that no caller can show: one line in the client's
// log, "<what>: <text>".
template <class T>
void report_failure(const Result<T>& result, std::string_view what) {
    if (!result) log_line(std::string(what) + ": " + result.error());
}

}  // namespace velmo
