#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo::url {

using NameValueList = std::vector<std::pair<std::string, std::string>>;

// application/x-www-form-urlencoded, as the URL Standard reads and writes it.
NameValueList parse_form_urlencoded(std::string_view input);
std::string serialize_form_urlencoded(const NameValueList& pairs);

}  // namespace velmo::url
