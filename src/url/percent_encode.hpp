#pragma once

#include <string>
#include <string_view>

namespace velmo::url {

// The percent-encode sets of the URL Standard, each a superset of the one before
// it except where noted.
enum class EncodeSet {
    c0_control,
    fragment,       // c0_control and space " < > `
    query,          // c0_control and space " # < >
    special_query,  // query and '
    path,           // query and ? ^ ` { }
    userinfo,       // path and / : ; = @ [ \ ] ^ |
    component,      // userinfo and $ % & + ,
    form_urlencoded,  // component and ! ' ( ) ~
};

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends one byte of UTF-8, as "%XX" when it is in the set.
void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set);

// Encodes UTF-8 text; with space_as_plus a space becomes "+".
std::string percent_encode(std::string_view text, EncodeSet set, bool space_as_plus = false);

// Replaces each "%XX" with its byte; other bytes stay as they are.
std::string percent_decode(std::string_view text);

bool is_hex_digit(unsigned char c);
int hex_value(unsigned char c);

}  // namespace velmo::url
