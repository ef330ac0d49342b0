#include "commands/tray_tooltip.hpp"

namespace velmo {
namespace {

constexpr std::string_view ONE_UNREAD_MENTION = ": 1 unread mention";
constexpr std::string_view UNREAD_MENTIONS = " unread mentions";

}  // namespace

std::string tray_tooltip(std::string_view product_name, std::uint32_t count) {
    std::string text(product_name);
    if (count == 1) return text.append(ONE_UNREAD_MENTION);
    if (count > 1) text.append(": ").append(std::to_string(count)).append(UNREAD_MENTIONS);
    return text;
}

}  // namespace velmo
