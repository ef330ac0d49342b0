#pragma once

// How many addresses the client hands to the desktop's opener (the browser, the mail
// program): a few at once, then one more every couple of seconds, whoever asks. A page
// cannot open tabs in the user's browser in a loop.

#include <chrono>
#include <optional>
#include <string_view>

#include "base/translate.hpp"
#include "base/result.hpp"

namespace velmo {

struct App;

inline constexpr int OPENINGS_AT_ONCE = 5;
inline constexpr std::chrono::seconds OPENING_INTERVAL{2};
inline constexpr std::string_view TOO_MANY_OPENINGS_TEXT = N_("Too many addresses were opened in a short time");

class OpeningBudget {
public:
    using Clock = std::chrono::steady_clock;
    // True, and one opening spent, when one is left at that moment.
    bool spend(Clock::time_point now);

private:
    int left_ = OPENINGS_AT_ONCE;
    std::optional<Clock::time_point> refilled_;
};

// Opens the address with the desktop's default handler when the budget allows it at now.
Result<void> open_outside(App& app, std::string_view url,
                          OpeningBudget::Clock::time_point now = OpeningBudget::Clock::now());

}  // namespace velmo
