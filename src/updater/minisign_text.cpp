/*
 * Decodes minisign signature and public key files that arrive as Base64 of the whole file. The
 * outer Base64 is removed first, the resulting text is split into lines, and the data line inside
 * is Base64 again, with fixed byte positions for its fields. Only the form is judged here; no
 * signature is verified against a key.
 */
#include "updater/minisign_text.hpp"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "base/translate.hpp"

namespace velmo {

namespace {

constexpr std::string_view UNTRUSTED_PREFIX = "untrusted comment: ";
constexpr std::string_view TRUSTED_PREFIX = "trusted comment: ";
// Compared with the start of a public key; decode_signature copies a signature's two algorithm
// bytes out without comparing them.
constexpr std::array<std::uint8_t, 2> ED25519 = {'E', 'd'};

std::string_view trim_ascii_space(std::string_view text) {
    constexpr std::string_view SPACE = " \t\r\n";
    const std::size_t start = text.find_first_not_of(SPACE);
    if (start == std::string_view::npos) return {};
    // Some other character exists at this point, so the second search succeeds too: for " ab\n"
    // start is 1, the last is 2 and the length 2.
    return text.substr(start, text.find_last_not_of(SPACE) - start + 1);
}

// Standard Base64 with padding, every character of the text consumed.
std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text) {
    // An upper bound for the decoded size: 100 characters hold at most 75 bytes and get 78. The
    // extra 3 cover the division rounding down.
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, sodium stops at the first foreign character and still reports success,
    // so the end must be compared with the end of the text.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

// The lines of a file, which may end with a newline; "\r\n" endings are read as well.
std::vector<std::string_view> lines_of(std::string_view text) {
    // Only one newline is dropped; a second one leaves an empty last line, which breaks the
    // callers' line counts.
    if (text.ends_with('\n')) text.remove_suffix(1);
    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        // On the last line end is npos, and substr cuts the huge length down to what is left.
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) return lines;
        start = end + 1;
    }
}

// A Base64 line holding exactly `size` bytes.
template <std::size_t size>
std::optional<std::array<std::uint8_t, size>> fixed_bytes(std::string_view line) {
    // The exact size keeps the fixed offsets used by the callers within the array.
    const auto bytes = from_base64(line);
    if (!bytes || bytes->size() != size) return std::nullopt;
    std::array<std::uint8_t, size> out;
    std::copy(bytes->begin(), bytes->end(), out.begin());
    return out;
}

Error invalid() { return fail(translate(INVALID_MINISIGN)); }

}  // namespace

Result<MinisignSignature> decode_signature(std::string_view base64_file) {
    const auto file = from_base64(trim_ascii_space(base64_file));
    if (!file) return fail(translate(SIGNATURE_NOT_BASE64));
    const std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());
    const auto lines = lines_of(text);
    if (lines.size() != 4 || !lines[0].starts_with(UNTRUSTED_PREFIX) || !lines[2].starts_with(TRUSTED_PREFIX))
        return invalid();
    // 74 bytes are 2 of algorithm, 8 of key id and 64 of signature.
    const auto signature = fixed_bytes<74>(lines[1]);
    const auto global = fixed_bytes<64>(lines[3]);
    if (!signature || !global) return invalid();

    MinisignSignature out;
    std::copy_n(signature->begin(), 2, out.algorithm.begin());
    std::copy_n(signature->begin() + 2, 8, out.key_id.begin());
    std::copy_n(signature->begin() + 10, 64, out.signature.begin());
    // The prefix is left out because the global signature covers the comment's text alone.
    out.trusted_comment = std::string(lines[2].substr(TRUSTED_PREFIX.size()));
    out.global_signature = *global;
    return out;
}

Result<MinisignPublicKey> decode_public_key(std::string_view base64_file) {
    const auto file = from_base64(trim_ascii_space(base64_file));
    if (!file) return invalid();
    const std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());
    const auto lines = lines_of(text);
    if (lines.size() != 2 || !lines[0].starts_with(UNTRUSTED_PREFIX)) return invalid();
    // 42 bytes are 2 of algorithm, 8 of key id and 32 of key.
    const auto key = fixed_bytes<42>(lines[1]);
    if (!key || !std::equal(ED25519.begin(), ED25519.end(), key->begin())) return invalid();

    MinisignPublicKey out;
    std::copy_n(key->begin() + 2, 8, out.key_id.begin());
    std::copy_n(key->begin() + 10, 32, out.key.begin());
    return out;
}

}  // namespace velmo
