#pragma once

// What a strip button shows for a server whose page has no icon: two letters that tell it
// from the other servers listed, on a colour that stays with its origin.

#include <string>
#include <vector>

#include "origin/server_origin.hpp"

namespace velmo {

// The first letter of the first part of the host (its labels, then its port) in which the
// server differs from another listed one; the second where that part differs from the
// others' same part, else the part's next letter, else the next part's first. Upper case.
std::string strip_letters(const ServerOrigin& server, const std::vector<ServerOrigin>& others);

// A colour of a small palette, "#rrggbb", chosen by the origin: the same on every start,
// and mostly different for servers on one host.
std::string strip_colour(const ServerOrigin& server);

}  // namespace velmo
