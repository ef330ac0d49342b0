#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace velmo {

// Replaces each "{}" of the pattern with the next value, in order.
inline std::string fill_placeholders(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string text;
    auto value = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 2, "{}") == 0 && value != values.end()) {
            text += *value++;
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

}  // namespace velmo
