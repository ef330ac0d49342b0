/*
 * Checks a date-time by consuming it from the front: each helper removes what it accepted from the
 * shared view and reports whether it matched. The checks are chained with &&, so the first
 * mismatch ends the reading, and the text is valid only when nothing remains.
 */
#include "updater/rfc3339.hpp"

namespace velmo {

namespace {

// Reads exactly `digits` decimal digits at the front of text.
bool take_number(std::string_view& text, std::size_t digits, int& number) {
    if (text.size() < digits) return false;
    number = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        number = number * 10 + (text[i] - '0');
    }
    text.remove_prefix(digits);
    return true;
}

bool take_char(std::string_view& text, char lower, char upper) {
    if (text.empty() || (text.front() != lower && text.front() != upper)) return false;
    text.remove_prefix(1);
    return true;
}

bool take_char(std::string_view& text, char c) { return take_char(text, c, c); }

int days_in_month(int year, int month) {
    constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap only when divisible by 400: 2000 has a 29 February, 1900 has none.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : DAYS[month - 1];
}

bool take_fraction(std::string_view& text) {
    // A missing fraction is fine, but a dot needs at least one digit after it: ".25Z" leaves "Z",
    // while ".Z" fails.
    if (!take_char(text, '.')) return true;
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    text.remove_prefix(digits);
    return digits > 0;
}

bool take_offset(std::string_view& text) {
    if (take_char(text, 'z', 'Z')) return true;
    // A sign must be followed by two-digit hours, a colon and two-digit minutes, so "+05:30"
    // passes and "+0530" does not.
    if (!take_char(text, '+') && !take_char(text, '-')) return false;
    int hour = 0, minute = 0;
    return take_number(text, 2, hour) && hour <= 23 && take_char(text, ':') && take_number(text, 2, minute) &&
           minute <= 59;
}

}  // namespace

bool is_rfc3339_date_time(std::string_view text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The month's range is tested before days_in_month uses it as an array index; month 0 or 13
    // would read outside the table.
    const bool date = take_number(text, 4, year) && take_char(text, '-') && take_number(text, 2, month) &&
                      month >= 1 && month <= 12 && take_char(text, '-') && take_number(text, 2, day) && day >= 1 &&
                      day <= days_in_month(year, month);
    // Second 60 is accepted in every minute, not just where a leap second could fall.
    const bool time = date && take_char(text, 't', 'T') && take_number(text, 2, hour) && hour <= 23 &&
                      take_char(text, ':') && take_number(text, 2, minute) && minute <= 59 && take_char(text, ':') &&
                      take_number(text, 2, second) && second <= 60;
    return time && take_fraction(text) && take_offset(text) && text.empty();
}

}  // namespace velmo
