/*
 * Prepares an address for the desktop's default handler. address_to_open rebuilds mailto addresses
 * from their parts with the query filtered, and returns others as their href. The filter cuts the
 * query at its separators and judges each field by its decoded name, but copies the field's
 * original text.
 */
#include "client/mail_address.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "url/percent_encode.hpp"

namespace velmo {
namespace {

// Mail programs split the fields at "&"; some also at ";".
bool is_separator(char c) { return c == '&' || c == ';'; }

std::string field_name(std::string_view field) {
    // Decoding comes before trimming and lower-casing, so "%20Attach=x" gives "attach". Without a
    // "=", find returns npos and the whole field is taken as the name.
    std::string name = url::percent_decode(field.substr(0, field.find('=')));
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    name.erase(name.begin(), std::find_if_not(name.begin(), name.end(), blank));
    name.erase(std::find_if_not(name.rbegin(), name.rend(), blank).base(), name.end());
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

bool is_attachment(std::string_view field) {
    const std::string name = field_name(field);
    return name == "attach" || name == "attachment";
}

std::string without_attachments(std::string_view query) {
    std::string kept;
    std::size_t start = 0;
    // For "subject=Hi&attach=x;body=Yo" the fields end at 10, 19 and 27; the middle one is dropped
    // and the result is "subject=Hi;body=Yo".
    while (start <= query.size()) {
        std::size_t end = start;
        while (end < query.size() && !is_separator(query[end])) ++end;
        const std::string_view field = query.substr(start, end - start);
        if (!is_attachment(field)) {
            // Each kept field after the first keeps the separator written before it.
            if (!kept.empty()) kept += start > 0 ? query[start - 1] : '&';
            kept += field;
        }
        start = end + 1;
    }
    return kept;
}

}  // namespace

std::string mail_address_without_attachments(const url::Url& address) {
    std::string result = address.protocol() + address.pathname();
    if (address.query()) {
        const std::string query = without_attachments(*address.query());
        // A query that held nothing but attachments leaves no "?" behind.
        if (!query.empty()) result += "?" + query;
    }
    if (address.fragment()) result += "#" + *address.fragment();
    return result;
}

std::string address_to_open(const url::Url& address) {
    return address.scheme() == "mailto" ? mail_address_without_attachments(address) : address.href();
}

}  // namespace velmo
