#include "handoff/browser_login.hpp"

namespace velmo {

namespace {
constexpr std::string_view BROWSER_LOGIN_UNAVAILABLE = "Signing in through the browser is not available yet.";
}

Result<void> begin_browser_login(App&) { return fail(std::string(BROWSER_LOGIN_UNAVAILABLE)); }

}  // namespace velmo
