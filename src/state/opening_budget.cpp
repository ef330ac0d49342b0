/*
 * Holds openings back with a counter that refills over time; open_outside spends one before it
 * asks the shell, so a refused address does not reach it.
 */
#include "state/opening_budget.hpp"

#include <algorithm>

#include "base/translate.hpp"
#include "state/app.hpp"

namespace velmo {

bool OpeningBudget::spend(Clock::time_point now) {
    if (!refilled_) refilled_ = now;
    // With 1 left and 5 s gone, 2 are earned, making 3, and the refill time moves on by 4 s, which
    // keeps the spare second.
    const auto earned = (now - *refilled_) / OPENING_INTERVAL;
    if (earned > 0) {
        left_ = static_cast<int>(std::min<std::int64_t>(OPENINGS_AT_ONCE, left_ + earned));
        *refilled_ += earned * OPENING_INTERVAL;
    }
    if (left_ == 0) return false;
    --left_;
    return true;
}

Result<void> open_outside(App& app, std::string_view url, OpeningBudget::Clock::time_point now) {
    if (!app.state.openings.spend(now)) return fail(translate(TOO_MANY_OPENINGS_TEXT));
    return app.shell.open_url(url);
}

}  // namespace velmo
