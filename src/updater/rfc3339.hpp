#pragma once

#include <string_view>

namespace velmo {

// A full date-time of RFC 3339: 2024-05-01T12:30:00Z, with optional fractions of a second
// and a numeric offset instead of Z; every field in its range, leap days and seconds included.
bool is_rfc3339_date_time(std::string_view text);

}  // namespace velmo
