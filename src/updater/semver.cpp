/*
 * Parses version texts into numbers and identifier lists and puts two parsed versions in order.
 * Parsing cuts the text from the back, build metadata first, then the pre-release part, until
 * three plain numbers remain; a failure quotes the whole text given. Comparison relies on what
 * parsing has checked, such as the absence of leading zeros in pre-release numbers.
 */
#include "updater/semver.hpp"

#include <algorithm>
#include <charconv>

namespace velmo {

namespace {

bool is_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

bool has_leading_zero(std::string_view digits) { return digits.size() > 1 && digits.front() == '0'; }

Error invalid(std::string_view text, std::string_view why) {
    return fail("Invalid version \"" + std::string(text) + "\": " + std::string(why));
}

// Empty parts are kept: "1..2" gives three parts and an empty text gives one, so the callers'
// checks can reject them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        // For the last part `end` is npos; the oversized count is cut down to the rest of the text
        // by substr.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// Numbers without leading zeros compare by length first, so no identifier can overflow.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
    const bool a_number = is_digits(a);
    const bool b_number = is_digits(b);
    if (a_number && b_number) {
        // "9" is shorter than "10" and so comes first, where a plain text comparison would put it
        // last.
        if (auto order = a.size() <=> b.size(); order != 0) return order;
        return a.compare(b) <=> 0;
    }
    // A number sorts below a word, so "1" comes before "alpha".
    if (a_number != b_number) return a_number ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

std::strong_ordering compare_identifiers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (auto order = compare_identifier(a[i], b[i]); order != 0) return order;
    // When the shared parts are equal the longer list is greater: "alpha" comes before "alpha.1".
    return a.size() <=> b.size();
}

}  // namespace

// Removes every leading "v", so "vv1.2.0" becomes "1.2.0"; a capital "V" stays.
std::string_view drop_leading_v(std::string_view text) {
    while (text.starts_with('v')) text.remove_prefix(1);
    return text;
}

// Does not drop a leading "v" itself: "v1.2.3" fails with "expected a number".
Result<SemVer> parse_semver(std::string_view text) {
    std::string_view rest = text;
    SemVer version;

    // Build metadata goes first because it may contain dashes: in "1.0.0+a-b" the dash must not
    // start a pre-release part.
    if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
        for (std::string_view part : split(rest.substr(plus + 1), '.')) {
            if (!is_identifier(part)) return invalid(text, "malformed build metadata");
            version.build.emplace_back(part);
        }
        rest = rest.substr(0, plus);
    }
    // Only the first dash separates; "1.0.0-rc-1" has the single identifier "rc-1".
    if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
        for (std::string_view part : split(rest.substr(dash + 1), '.')) {
            if (!is_identifier(part)) return invalid(text, "malformed pre-release part");
            // Applies to pre-release numbers alone; build metadata such as "001" is accepted.
            if (is_digits(part) && has_leading_zero(part)) return invalid(text, "leading zero in a pre-release number");
            version.pre_release.emplace_back(part);
        }
        rest = rest.substr(0, dash);
    }

    const auto numbers = split(rest, '.');
    if (numbers.size() != 3) return invalid(text, "expected major.minor.patch");
    std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string_view number = numbers[i];
        if (!is_digits(number)) return invalid(text, "expected a number");
        if (has_leading_zero(number)) return invalid(text, "leading zero in a number");
        // The text is known to be all digits here, so the error left to catch is a value beyond 64
        // bits.
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), *fields[i]);
        if (error != std::errc() || end != number.data() + number.size()) return invalid(text, "number too large");
    }
    return version;
}

std::strong_ordering compare_semver(const SemVer& a, const SemVer& b) {
    if (auto order = a.major <=> b.major; order != 0) return order;
    if (auto order = a.minor <=> b.minor; order != 0) return order;
    if (auto order = a.patch <=> b.patch; order != 0) return order;
    // A version without a pre-release part is the finished one and ranks higher: "1.0.0-rc.1"
    // comes before "1.0.0".
    if (a.pre_release.empty() != b.pre_release.empty())
        return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    if (auto order = compare_identifiers(a.pre_release, b.pre_release); order != 0) return order;
    // Build metadata breaks the remaining ties, so "1.0.0" comes before "1.0.0+1" and the two are
    // not equal.
    return compare_identifiers(a.build, b.build);
}

}  // namespace velmo
