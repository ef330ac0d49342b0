#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmo {

// The "url" value held by the text of server.json, or nothing when the text is unusable:
// not UTF-8, not JSON, anything but whitespace after the value, no "url" string member,
// or a second "url". The array form ["..."] is read as well.
std::optional<std::string> read_server_json(std::string_view text);

// The compact form written to server.json: {"url":"..."}.
std::string write_server_json(std::string_view url_text);

}  // namespace velmo
