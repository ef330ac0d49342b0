/*
 * Converts between form text such as "a=1&b=2" and a list of name and value pairs, keeping order
 * and duplicates and repairing invalid UTF-8 in both directions.
 */
#include "url/form_urlencoded.hpp"

#include "url/percent_encode.hpp"
#include "base/utf8.hpp"

namespace velmo::url {

namespace {

std::string decode_form_part(std::string_view part) {
    std::string spaced(part);
    // Plus signs are swapped before percent-decoding, so an encoded "%2B" still comes out as a
    // plus sign.
    for (char& c : spaced) {
        if (c == '+') c = ' ';
    }
    return to_valid_utf8(percent_decode(spaced));
}

}  // namespace

NameValueList parse_form_urlencoded(std::string_view input) {
    NameValueList pairs;
    std::size_t start = 0;
    // The bound includes size() itself; after the last sequence start becomes size() + 1, which
    // ends the loop.
    while (start <= input.size()) {
        std::size_t end = input.find('&', start);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view sequence = input.substr(start, end - start);
        if (!sequence.empty()) {
            const std::size_t equals = sequence.find('=');
            // Without a '=', equals is npos, so the whole sequence becomes the name and the value
            // is empty.
            const std::string_view name = sequence.substr(0, equals);
            const std::string_view value =
                equals == std::string_view::npos ? std::string_view{} : sequence.substr(equals + 1);
            pairs.emplace_back(decode_form_part(name), decode_form_part(value));
        }
        start = end + 1;
    }
    return pairs;
}

std::string serialize_form_urlencoded(const NameValueList& pairs) {
    std::string out;
    for (const auto& [name, value] : pairs) {
        if (!out.empty()) out.push_back('&');
        out += percent_encode(to_valid_utf8(name), EncodeSet::form_urlencoded, true);
        out.push_back('=');
        out += percent_encode(to_valid_utf8(value), EncodeSet::form_urlencoded, true);
    }
    return out;
}

}  // namespace velmo::url
